"""The kelvor command: kelvor list | info SET | table SET | plot SET [SET ...] | serve."""

import argparse
import contextlib
import io
import os
import sys

from . import Error, Set, _kelvor, index_path, pdfsets_path, set_files, sets
from .progress import Progress

Z_MASS = 91.1876  # GeV

# kelvor-table's points and scales
TABLE_Q = (2.0, 10.0, 100.0)
TABLE_X = (1e-4, 1e-3, 0.01, 0.1, 0.3, 0.7)
TABLE_ALPHAS_Q = (2.0, 10.0, Z_MASS, 1000.0)


def numbers(text):
    """One or more numbers separated by commas."""
    try:
        return [float(v) for v in text.split(",") if v.strip()]
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected numbers separated by commas, found '{text}'")


def flat(lists):
    return [v for each in lists for v in each] if lists else None


def load(name, progress=None):
    if progress is not None:
        progress.show(f"loading {name} ...")
    try:
        return Set(name)
    finally:
        if progress is not None:
            progress.clear()


# ---- list -------------------------------------------------------------------


def run_list(args):
    root = pdfsets_path()
    files = set_files()
    progress = Progress()
    rows = []
    for k, name in enumerate(files):
        progress.show(f"reading {name} ({k + 1}/{len(files)})")
        try:
            # what the backends print while reading is not part of the list
            with contextlib.redirect_stdout(io.StringIO()), Set(os.path.join(root, name)) as s:
                rows.append((name, s.family, str(s.members), " ".join(s._header["description"])))
        except Error as e:
            rows.append((name, "?", "?", "cannot be loaded: " + str(e).splitlines()[0]))
    progress.clear()

    print(f"Sets in {root}:")
    if rows:
        head = ("FILE", "FAMILY", "MEMBERS", "DESCRIPTION")
        widths = [max(len(r[i]) for r in rows + [head]) for i in range(3)]
        for r in [head] + rows:
            line = f"  {r[0]:<{widths[0]}}  {r[1]:<{widths[1]}}  {r[2]:>{widths[2]}}  {r[3]}"
            print(line.rstrip())
    else:
        print("  none")

    print(f"Index {index_path()}:")
    entries = sets()
    if entries:
        width = max(len(f"{e.first}-{e.last}") for e in entries)
        for e in entries:
            numbers = f"{e.first}-{e.last}"
            print(f"  {numbers:<{width}}  {e.file} (members 0..{e.last - e.first})")
    else:
        print("  none")
    return 0


# ---- info -------------------------------------------------------------------


def run_info(args):
    s = load(args.set, Progress())
    with s:
        h = s.header
        print(f"name: {s.name}")
        print(f"file: {s.path}")
        print(f"family: {s.family}")
        for line in h["description"]:
            print(f"description: {line}")
        print(f"members: {s.members} (0..{s.members - 1})")
        print(f"errors: {s.errors}, {s.errors_cl:g}% confidence level")
        print(f"order-pdf: {h['order_pdf']}")
        print(f"order-alphas: {h['order_alphas']}")
        print(f"q2fit: {h['q2fit']:g} GeV^2")
        print(f"alphas-ref: {h['alphas_ref'][0]:g} at Q = {h['alphas_ref'][1]:g} GeV")
        print(f"lambda4: {h['lambda4']:g} GeV")
        print(f"lambda5: {h['lambda5']:g} GeV")
        mc, mb, mt = s.masses()
        print(f"masses: charm {mc:g}, bottom {mb:g}, top {mt:g} GeV")
        x0, x1 = s.x_range
        q0, q1 = s.q2_range
        print(f"x-range: {x0:g} .. {x1:g}")
        print(f"q2-range: {q0:g} .. {q1:g} GeV^2")
        print(f"photon: {'yes' if s.has_photon else 'no'}")
        for label, Q in (("1 GeV", 1.0), (f"mc = {mc:g} GeV", mc), (f"mb = {mb:g} GeV", mb),
                         (f"MZ = {Z_MASS:g} GeV", Z_MASS)):
            try:
                print(f"alpha_s({label}) = {s.alphas(Q):.6f}")
            except Error as e:
                print(f"alpha_s({label}): {str(e).splitlines()[0]}")
    return 0


# ---- table ------------------------------------------------------------------


def _x_text(x):
    return "%8.0e" % x if float("%.0e" % x) == x else "%8.3g" % x


def _q_text(Q):
    return "%8.1f" % Q if round(Q, 1) == Q else "%8.4g" % Q


def run_table(args):
    s = load(args.set, Progress())
    with s:
        member = args.member
        Qs = flat(args.Q) or TABLE_Q
        xs = flat(args.x) or TABLE_X
        _kelvor.select(s.slot, member)  # a member out of range stops before the table
        print(f"{args.set}, member {member} of {s.members - 1}")
        print("%8s %8s %12s %12s %12s %12s %12s" % ("x", "Q", "x*g", "x*u", "x*d", "x*ubar", "x*c"))
        # point by point, so that what a backend prints comes before its row
        for Q in Qs:
            for x in xs:
                v = s.xfx(x, Q, member=member)
                print("%s %s %12.5e %12.5e %12.5e %12.5e %12.5e"
                      % (_x_text(x), _q_text(Q), v[6], v[8], v[7], v[4], v[10]))
        for Q in flat(args.Q) or TABLE_ALPHAS_Q:
            print("alpha_s(%g GeV) = %.6f" % (Q, s.alphas(Q, member=member)))
    return 0


# ---- plot -------------------------------------------------------------------


def size(text):
    try:
        w, h = (int(v) for v in text.lower().split("x"))
        if w < 16 or h < 16:
            raise ValueError
        return w, h
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected WIDTHxHEIGHT in pixels, found '{text}'")


def run_plot(args):
    from . import plotting
    return plotting.run(args)


# ---- serve ------------------------------------------------------------------


def port(text):
    try:
        n = int(text)
        if not 0 <= n <= 65535:
            raise ValueError
        return n
    except ValueError:
        raise argparse.ArgumentTypeError(f"expected a port 0..65535, found '{text}'")


def run_serve(args):
    from . import serve
    return serve.run(args)


# ---- the command ------------------------------------------------------------


def parser():
    p = argparse.ArgumentParser(
        prog="kelvor", description="The parton-density sets of libkelvor: list, describe, "
        "tabulate and plot them.")
    verbs = p.add_subparsers(dest="verb", required=True, metavar="VERB")

    v = verbs.add_parser("list", help="the sets in the sets directory and the set index")
    v.set_defaults(run=run_list)

    v = verbs.add_parser("info", help="a set's header values, ranges and alpha_s")
    v.add_argument("set", metavar="SET", help="a name in the sets directory, or a path")
    v.set_defaults(run=run_info)

    v = verbs.add_parser("table", help="densities at a few points and alpha_s at a few scales")
    v.add_argument("set", metavar="SET")
    v.add_argument("--Q", type=numbers, nargs="+", action="extend",
                   help="scales in GeV (default 2 10 100)")
    v.add_argument("--x", type=numbers, nargs="+", action="extend",
                   help="momentum fractions (default 1e-4 1e-3 0.01 0.1 0.3 0.7)")
    v.add_argument("--member", type=int, default=0)
    v.set_defaults(run=run_table)

    v = verbs.add_parser("plot", help="x*f against x at one scale, with the sets' bands")
    v.add_argument("sets", metavar="SET", nargs="+")
    v.add_argument("--Q", type=float, default=100.0, help="the scale in GeV (default 100)")
    v.add_argument("--flavours", default="g,u,d,s",
                   help="comma-separated flavours: tbar bbar cbar sbar ubar dbar g d u s c b t, "
                   "photon, or codes -6..6 (default g,u,d,s)")
    v.add_argument("--out", required=True, help="the figure: .png, .svg or .pdf")
    v.add_argument("--ratio", action="store_true",
                   help="every set divided by the first set's central member")
    v.add_argument("--size", type=size, default=(1000, 750), metavar="WxH",
                   help="figure size in pixels (default 1000x750)")
    v.add_argument("--dpi", type=float, default=100.0)
    v.add_argument("--x-min", type=float, help="default: the largest x minimum of the sets")
    v.add_argument("--x-max", type=float, help="default: 0.9, or a smaller x maximum of a set")
    v.add_argument("--points", type=int, default=200, help="points in x (default 200)")
    v.add_argument("--cl", type=float,
                   help="rescale every band to this confidence level (per cent, Gaussian)")
    v.add_argument("--symmetric", action="store_true",
                   help="symmetric bands for the hessian sets")
    v.set_defaults(run=run_plot)

    v = verbs.add_parser("serve", help="plot the sets in a browser: a server on 127.0.0.1")
    v.add_argument("--port", type=port, default=0, help="the port (default 0: a free one)")
    v.add_argument("--sets", metavar="DIR", nargs="+", action="extend",
                   help="the set directories (default: the sets directory)")
    v.add_argument("--open", action="store_true", help="open the page in the web browser")
    v.set_defaults(run=run_serve)
    return p


def main(argv=None):
    args = parser().parse_args(argv)
    try:
        return args.run(args)
    except Error as e:
        print(str(e), file=sys.stderr)
        return 1
    except BrokenPipeError:
        # the reader of our output went away (kelvor list | head)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return 1
