"""kelvor plot and kelvor lumi: curves of several sets against a log axis,
one panel per flavour or channel; with --ratio a ratio panel below each, every
set divided by the first set's central member (bands included), sharing the
x axis.

Each set's central member is a line and its uncertainty a band of the same
colour: a fill of BAND_ALPHA over the background with edges of the full
colour, so that three overlapping bands stay readable; every central line is
drawn after every band, on top."""

import math
import os

import numpy as np

from . import FLAVOURS, Error, Set, cl_scale, flavour_index
from .progress import Progress
from .uncertainty import band

BAND_ALPHA = 0.25
BAND_EDGE_WIDTH = 0.8
LINE_WIDTH = 1.5
FORMATS = {".png": "png", ".svg": "svg", ".pdf": "pdf"}
LABELS = dict(zip(FLAVOURS, ("t\u0304", "b\u0304", "c\u0304", "s\u0304", "u\u0304", "d\u0304",
                             "g", "d", "u", "s", "c", "b", "t")))
CHANNEL_LABELS = {"gg": "gg", "qg": "qg", "qqbar": "q\u0071\u0304", "qq": "qq"}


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


def unique_labels(names, paths):
    """Legend labels: each set's name; where names repeat, the name and the
    file (its base name, or the whole path where base names repeat too)."""
    labels = []
    for name, path in zip(names, paths):
        if names.count(name) == 1:
            labels.append(name)
            continue
        same = [p for n, p in zip(names, paths) if n == name]
        base = os.path.basename(path)
        shown = base if [os.path.basename(p) for p in same].count(base) == 1 else path
        labels.append(f"{name} ({shown})")
    return labels


class Curves:
    """One set's values on the x grid: member 0 and its band, per panel."""

    def __init__(self, name, errors, cl, line, bands, path=""):
        self.name, self.errors, self.cl, self.path = name, errors, cl, path
        self.label = name
        self.line = line    # panel -> member 0's values
        self.bands = bands  # panel -> Band, or None without error members


def load(path, progress):
    progress.show(f"loading {path} ...")
    try:
        return Set(path)
    finally:
        progress.clear()


def check_scale(command, what, values, name, q2_range):
    """Refuses scales (GeV) that are not finite and positive or lie outside
    the set's Q^2 range, in one line naming the range."""
    q0, q1 = (math.sqrt(v) for v in q2_range)
    for v in np.atleast_1d(values):
        if not (math.isfinite(v) and v > 0):
            raise Error(f"kelvor {command}: {what} = {v:g} GeV is not a positive scale")
        if not q0 <= v <= q1:
            raise Error(f"kelvor {command}: {what} = {v:g} GeV is outside the range of set "
                        f"{name}: {q0:g} .. {q1:g} GeV")


def with_band(s):
    return s.errors != "none" and s.members > 1


def band_of(values, s, args):
    scale = 1.0 if args.cl is None else cl_scale(s.errors_cl, args.cl)
    return band(values, s.errors, symmetric=args.symmetric, scale=scale)


def evaluate(s, x, Q, flavours, args, progress):
    with s:
        photon = any(k is None for _, k in flavours)
        if photon and not s.has_photon:
            raise Error(f"kelvor plot: set {s.name} ({s.family}) has no photon density")
        banded = with_band(s)
        members = range(s.members) if banded else [0]
        values = s.xfx_members(x, Q, members, photon=photon, progress=progress)
        f, p = values if photon else (values, None)
        line, bands = {}, {}
        for name, k in flavours:
            v = p if k is None else f[..., k]
            line[name] = v[0]
            bands[name] = band_of(v, s, args) if banded else None
        cl = s.errors_cl if args.cl is None else args.cl
        return Curves(s.name, s.errors, cl, line, bands, s.path)


def x_grid(args, ranges):
    lo = args.x_min if args.x_min is not None else max(r[0] for r in ranges)
    hi = args.x_max if args.x_max is not None else min([0.9] + [r[1] for r in ranges])
    if not (0 < lo < hi <= 1):
        raise Error(f"kelvor plot: the x range {lo:g} .. {hi:g} is empty or outside 0 < x <= 1")
    if args.points < 2:
        raise Error("kelvor plot: --points must be 2 at least")
    return np.geomspace(lo, hi, args.points)


def check_cl(command, args):
    if args.cl is not None and not 0 < args.cl < 100:
        raise Error(f"kelvor {command}: --cl must lie between 0 and 100 per cent")


def each_set(args, progress, first_pass, evaluate_one):
    """Loads the sets, calling first_pass(set) on each (its checks), then
    evaluate_one(set, seen) for each, seen the (name, path, x range, Q^2
    range) of all; the sets stay open for the evaluation."""
    opened, seen = [], []
    try:
        for path in args.sets:
            s = load(path, progress)
            seen.append((s.name, s.path, s.x_range, s.q2_range))
            try:
                first_pass(s)
            except Error:
                s.close()
                raise
            opened.append(s)
        results = [evaluate_one(s, seen) for s in opened]
    finally:
        for s in opened:
            s.close()
    labels = unique_labels([r.name for r in results], [r.path for r in results])
    for r, label in zip(results, labels):
        r.label = label
    return results, seen


def curves_of(args, progress):
    """The x grid, the flavours and each set's Curves for the plot's options."""
    flavours = flavour_list(args.flavours)
    check_cl("plot", args)
    grid = {}

    def first_pass(s):
        check_scale("plot", "Q", args.Q, s.name, s.q2_range)

    def evaluate_one(s, seen):
        if "x" not in grid:
            grid["x"] = x_grid(args, [r[2] for r in seen])
        return evaluate(s, grid["x"], args.Q, flavours, args, progress)

    curves, seen = each_set(args, progress, first_pass, evaluate_one)
    return grid["x"], flavours, curves


def divided(curves, name, ratio):
    """Per set, the panel's (line, lower, upper) as drawn (lower and upper None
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


shown = divided


def legend_label(cv, banded):
    return f"{cv.label} ({cv.errors}, {cv.cl:g}%)" if banded else cv.label


def draw(ax, x, drawn, curves, colours, with_labels):
    """Bands first (fill and edges), then every central line on top."""
    for c, (line, lower, upper) in enumerate(drawn):
        if lower is None:
            continue
        colour = colours[c % len(colours)]
        ax.fill_between(x, lower, upper, facecolor=colour, alpha=BAND_ALPHA, linewidth=0,
                        zorder=1)
        for edge in (lower, upper):
            ax.plot(x, edge, color=colour, linewidth=BAND_EDGE_WIDTH, alpha=0.9, zorder=2)
    for c, ((line, lower, _), cv) in enumerate(zip(drawn, curves)):
        ax.plot(x, line, color=colours[c % len(colours)], linewidth=LINE_WIDTH, zorder=3,
                label=legend_label(cv, lower is not None) if with_labels else None)


def pyplot():
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    return plt


def figure(args, panels, x, curves, title, xlabel, ylabel, ratio_label, logy):
    """The figure of the panels: a main axes per panel and, with --ratio, a
    ratio axes below it sharing its x axis."""
    plt = pyplot()
    width, height = args.size
    columns = 1 if len(panels) == 1 else 2
    rows = math.ceil(len(panels) / columns)
    fig = plt.figure(figsize=(width / args.dpi, height / args.dpi), dpi=args.dpi,
                     layout="constrained")
    grid = fig.add_gridspec(rows * (2 if args.ratio else 1), columns,
                            height_ratios=[3, 1] * rows if args.ratio else None)
    colours = plt.rcParams["axes.prop_cycle"].by_key()["color"]
    for n, (key, symbol) in enumerate(panels):
        row, column = divmod(n, columns)
        main = fig.add_subplot(grid[row * 2 if args.ratio else row, column])
        draw(main, x, divided(curves, key, False), curves, colours, n == 0)
        main.set_xscale("log")
        if logy:
            main.set_yscale("log")
        main.set_ylabel(ylabel(symbol))
        main.set_title(symbol)
        if n == 0:
            main.legend(fontsize="small")
        if args.ratio:
            below = fig.add_subplot(grid[row * 2 + 1, column], sharex=main)
            draw(below, x, divided(curves, key, True), curves, colours, False)
            below.axhline(1.0, color="0.5", linewidth=0.6, zorder=0)
            below.set_ylabel(ratio_label, fontsize="small")
            below.set_xlabel(xlabel)
            main.tick_params(labelbottom=False)
        else:
            main.set_xlabel(xlabel)
    fig.suptitle(title)
    return fig


def save(fig, args):
    suffix = os.path.splitext(args.out)[1].lower()
    fig.savefig(args.out, format=FORMATS[suffix], dpi=args.dpi)
    pyplot().close(fig)


def check_out(command, args):
    suffix = os.path.splitext(args.out)[1].lower()
    if suffix not in FORMATS:
        raise Error(f"kelvor {command}: {args.out}: the figure's suffix must be .png, .svg or "
                    ".pdf")


def run(args):
    """kelvor plot."""
    check_out("plot", args)
    x, flavours, curves = curves_of(args, Progress())

    def ylabel(symbol):
        return f"x{symbol}(x, Q)"

    panels = [(name, "\u03b3" if name == "photon" else LABELS[name]) for name, _ in flavours]
    save(figure(args, panels, x, curves, f"Q = {args.Q:g} GeV", "x", ylabel,
                f"ratio to {curves[0].label}", args.logy), args)
    return 0


# ---- kelvor lumi ------------------------------------------------------------


def masses_of(args, x_ranges):
    """The masses of kelvor lumi. The default smallest mass is 10 GeV, or more
    where a set's x range does not hold the whole rapidity range there
    (tau >= xmin, M_X >= sqrt(s xmin))."""
    if not (math.isfinite(args.sqrt_s) and args.sqrt_s > 0):
        raise Error(f"kelvor lumi: --sqrt-s {args.sqrt_s:g} GeV is not a positive energy")
    lo = args.mass_min
    if lo is None:
        lo = max([10.0] + [args.sqrt_s * math.sqrt(r[0]) for r in x_ranges])
    hi = args.mass_max if args.mass_max is not None else args.sqrt_s / 3.0
    if not (0 < lo < hi < args.sqrt_s):
        raise Error(f"kelvor lumi: the mass range {lo:g} .. {hi:g} GeV is empty or outside "
                    f"0 .. sqrt(s) = {args.sqrt_s:g} GeV")
    if args.points < 2:
        raise Error("kelvor lumi: --points must be 2 at least")
    return np.geomspace(lo, hi, args.points)


def lumi_curves(args, progress):
    """The masses, the channels and each set's Curves for kelvor lumi."""
    from .lumi import CHANNELS, luminosities

    channels = list(CHANNELS) if args.channel == "all" else [args.channel]
    check_cl("lumi", args)
    grid = {}

    def first_pass(s):
        pass

    def evaluate_one(s, seen):
        with s:
            if "masses" not in grid:
                masses = masses_of(args, [r[2] for r in seen])
                for name, _, _, q2_range in seen:
                    check_scale("lumi", "M_X", [masses[0], masses[-1]], name, q2_range)
                grid["masses"] = masses
            banded = with_band(s)
            values = luminosities(s, grid["masses"], args.sqrt_s, channels,
                                  members=None if banded else [0], progress=progress)
            line = {c: values[c][0] for c in channels}
            bands = {c: band_of(values[c], s, args) if banded else None for c in channels}
            cl = s.errors_cl if args.cl is None else args.cl
            return Curves(s.name, s.errors, cl, line, bands, s.path)

    curves, _ = each_set(args, progress, first_pass, evaluate_one)
    return grid["masses"], channels, curves


def run_lumi(args):
    """kelvor lumi."""
    check_out("lumi", args)
    masses, channels, curves = lumi_curves(args, Progress())

    def ylabel(symbol):
        return f"L_{symbol}(M_X)  [GeV\u207b\u00b2]"

    panels = [(c, CHANNEL_LABELS[c]) for c in channels]
    save(figure(args, panels, masses, curves,
                f"parton luminosities, \u221as = {args.sqrt_s:g} GeV", "M_X [GeV]", ylabel,
                f"ratio to {curves[0].label}", True), args)
    return 0
