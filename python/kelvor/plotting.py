"""kelvor plot: x*f against x (log axis) at one scale, one panel per flavour;
each set's central member as a line and its uncertainty as a band of the same
colour (BAND_ALPHA over the background)."""

import math
import os

import numpy as np

from . import FLAVOURS, Error, Set, _kelvor, cl_scale, flavour_index
from .progress import Progress
from .uncertainty import band

BAND_ALPHA = 0.3
slot_count = _kelvor.slot_count
FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}
LABELS = dict(zip(FLAVOURS, ("t\u0304", "b\u0304", "c\u0304", "s\u0304", "u\u0304", "d\u0304",
                             "g", "d", "u", "s", "c", "b", "t")))


def flavour_list(text):
    """The flavours of --flavours: names, codes -6..6, or photon."""
    names = [f.strip() for f in text.split(",") if f.strip()]
    if not names:
        raise Error("kelvor plot: --flavours names no flavour")
    out = []
    for name in names:
        if name == "photon":
            out.append(("photon", None))
            continue
        try:
            k = flavour_index(name)
        except ValueError as e:
            raise Error(f"kelvor plot: {e}") from None
        out.append((FLAVOURS[k], k))
    return out


class Curves:
    """One set's values on the x grid: member 0 and its band, per flavour."""

    def __init__(self, name, errors, cl, line, bands):
        self.name, self.errors, self.cl = name, errors, cl
        self.line = line    # flavour -> member 0's values
        self.bands = bands  # flavour -> Band, or None without error members


def load(path, progress):
    progress.show(f"loading {path} ...")
    try:
        return Set(path)
    finally:
        progress.clear()


def evaluate(s, x, Q, flavours, args, progress):
    with s:
        photon = any(k is None for _, k in flavours)
        if photon and not s.has_photon:
            raise Error(f"kelvor plot: set {s.name} ({s.family}) has no photon density")
        with_band = s.errors != "none" and s.members > 1
        members = range(s.members) if with_band else [0]
        values = s.xfx_members(x, Q, members, photon=photon, progress=progress)
        f, p = values if photon else (values, None)
        scale = 1.0 if args.cl is None else cl_scale(s.errors_cl, args.cl)
        line, bands = {}, {}
        for name, k in flavours:
            v = p if k is None else f[..., k]
            line[name] = v[0]
            bands[name] = band(v, s.errors, symmetric=args.symmetric, scale=scale) \
                if with_band else None
        cl = s.errors_cl if args.cl is None else args.cl
        return Curves(s.name, s.errors, cl, line, bands)


def x_grid(args, ranges):
    lo = args.x_min if args.x_min is not None else max(r[0] for r in ranges)
    hi = args.x_max if args.x_max is not None else min([0.9] + [r[1] for r in ranges])
    if not (0 < lo < hi <= 1):
        raise Error(f"kelvor plot: the x range {lo:g} .. {hi:g} is empty or outside 0 < x <= 1")
    if args.points < 2:
        raise Error("kelvor plot: --points must be 2 at least")
    return np.geomspace(lo, hi, args.points)


def curves_of(args, progress):
    """The x grid, the flavours and each set's Curves for the plot's options."""
    flavours = flavour_list(args.flavours)
    if args.cl is not None and not 0 < args.cl < 100:
        raise Error("kelvor plot: --cl must lie between 0 and 100 per cent")
    # The x grid spans the sets' common range. Sets that fit into the slots
    # stay loaded for the evaluation; more are loaded once more each.
    keep = len(args.sets) <= slot_count
    opened, ranges = [], []
    try:
        for path in args.sets:
            s = load(path, progress)
            ranges.append(s.x_range)
            if keep:
                opened.append(s)
            else:
                s.close()
        x = x_grid(args, ranges)
        curves = [evaluate(opened[k] if keep else load(path, progress), x, args.Q, flavours,
                           args, progress)
                  for k, path in enumerate(args.sets)]
    finally:
        for s in opened:
            s.close()
    return x, flavours, curves


def shown(curves, name, ratio):
    """Per set, the flavour's (line, lower, upper) as drawn (lower and upper None
    without a band): divided by the first set's central member with ratio,
    NaN where that is zero."""
    divisor = 1.0
    if ratio:
        reference = curves[0].line[name]
        divisor = np.where(reference != 0, reference, np.nan)
    out = []
    with np.errstate(divide="ignore", invalid="ignore"):
        for cv in curves:
            b = cv.bands[name]
            out.append((cv.line[name] / divisor,
                        None if b is None else b.lower / divisor,
                        None if b is None else b.upper / divisor))
    return out


def run(args):
    suffix = os.path.splitext(args.out)[1].lower()
    if suffix not in FORMATS:
        raise Error(f"kelvor plot: {args.out}: the figure's suffix must be .png, .svg or .pdf")
    x, flavours, curves = curves_of(args, Progress())

    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    width, height = args.size
    columns = 1 if len(flavours) == 1 else 2
    rows = math.ceil(len(flavours) / columns)
    fig = plt.figure(figsize=(width / args.dpi, height / args.dpi), dpi=args.dpi)
    axes = fig.subplots(rows, columns, squeeze=False)
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for n, (name, _) in enumerate(flavours):
        ax = axes[n // columns][n % columns]
        drawn = shown(curves, name, args.ratio)
        for c, (cv, (line, lower, upper)) in enumerate(zip(curves, drawn)):
            colour = colours[c % len(colours)]
            if lower is not None:
                ax.fill_between(x, lower, upper, color=colour, alpha=BAND_ALPHA, linewidth=0)
            label = cv.name if lower is None else f"{cv.name} ({cv.errors}, {cv.cl:g}%)"
            ax.plot(x, line, color=colour, linewidth=1.2, label=label)
        ax.set_xscale("log")
        ax.set_xlabel("x")
        symbol = "\u03b3" if name == "photon" else LABELS[name]
        ax.set_ylabel(f"x{symbol}(x, Q) / x{symbol} of {curves[0].name}" if args.ratio
                      else f"x{symbol}(x, Q)")
        ax.set_title(symbol)
        if n == 0:
            ax.legend(fontsize="small")
    for n in range(len(flavours), rows * columns):
        axes[n // columns][n % columns].set_visible(False)
    fig.suptitle(f"Q = {args.Q:g} GeV")
    fig.tight_layout()
    fig.savefig(args.out, format=FORMATS[suffix], dpi=args.dpi)
    plt.close(fig)
    return 0
