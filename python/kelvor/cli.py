"""The kelvor command: kelvor list | info SET | table SET | plot SET [SET ...] |
lumi SET [SET ...] | reweight EVENTS SET | serve."""

import argparse
import contextlib
import os
import sys
import warnings

from . import Error, LibraryWarning, Set, index_path, pdfsets_path, set_files, sets
from .progress import Progress, end_line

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
            with warnings.catch_warnings(), Set(os.path.join(root, name)) as s:
                warnings.simplefilter("ignore", LibraryWarning)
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


# kelvor-table's layouts where they state the value exactly; otherwise the
# value with all the digits it was given (the shortest text that reads back).
def _x_text(x):
    return "%8.0e" % x if float("%.0e" % x) == x else "%8s" % repr(float(x))


def _q_text(Q):
    return "%8.1f" % Q if round(Q, 1) == Q else "%8s" % repr(float(Q))


def _scale_text(Q):
    return "%g" % Q if float("%g" % Q) == Q else repr(float(Q))


def run_table(args):
    s = load(args.set, Progress())
    with s:
        member = args.member
        Qs = flat(args.Q) or TABLE_Q
        xs = flat(args.x) or TABLE_X
        s.xfx(0.1, 10.0, member=member)  # a member out of range stops before the table
        print(f"{args.set}, member {member} of {s.members - 1}")
        print("%8s %8s %12s %12s %12s %12s %12s" % ("x", "Q", "x*g", "x*u", "x*d", "x*ubar", "x*c"))
        # point by point, so that what a backend prints comes before its row
        for Q in Qs:
            for x in xs:
                v = s.xfx(x, Q, member=member)
                print("%s %s %12.5e %12.5e %12.5e %12.5e %12.5e"
                      % (_x_text(x), _q_text(Q), v[6], v[8], v[7], v[4], v[10]))
        for Q in flat(args.Q) or TABLE_ALPHAS_Q:
            print("alpha_s(%s GeV) = %.6f" % (_scale_text(Q), s.alphas(Q, member=member)))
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


# ---- lumi -------------------------------------------------------------------


def run_lumi(args):
    from . import plotting
    return plotting.run_lumi(args)


# ---- reweight ---------------------------------------------------------------

EVENT_ARRAYS = ("x1", "x2", "Q", "id1", "id2")
REWEIGHT_BATCH = 50000  # events between redraws of the progress bar


def run_reweight(args):
    import numpy as np
    from .reweight import counted_weights

    try:
        with np.load(args.events) as f:
            missing = [k for k in EVENT_ARRAYS if k not in f.files]
            if missing:
                raise Error(f"kelvor reweight: {args.events} lacks the arrays "
                            f"{' '.join(missing)} (it needs {' '.join(EVENT_ARRAYS)})")
            events = [np.asarray(f[k]) for k in EVENT_ARRAYS]
    except (OSError, ValueError) as e:
        raise Error(f"kelvor reweight: cannot read {args.events}: {e}") from None
    if any(a.ndim != 1 for a in events) or len({len(a) for a in events}) != 1:
        raise Error(f"kelvor reweight: the arrays of {args.events} must be one-dimensional, "
                    "of one length")
    progress = Progress()
    with contextlib.ExitStack() as stack:
        s = stack.enter_context(load(args.set, progress))
        reference = stack.enter_context(load(args.reference, progress)) \
            if args.reference else None
        n = len(events[0])
        weights = np.empty((n, s.members))
        zero = 0
        try:
            for start in range(0, max(n, 1), REWEIGHT_BATCH):
                progress.bar(f"reweight {s.name}: {start}/{n} events", start, n)
                part = [a[start:start + REWEIGHT_BATCH] for a in events]
                w, zero_here = counted_weights(s, *part, reference=reference)
                weights[start:start + REWEIGHT_BATCH] = w
                zero += zero_here
        except ValueError as e:
            raise Error(f"kelvor reweight: {e}") from None
        finally:
            progress.clear()
        np.savez(args.out, weights=weights, members=np.arange(s.members),
                 zero_reference=zero)
    if zero:
        print(f"kelvor reweight: {zero} of {n} events have f_0(x1) f_0(x2) = 0: their weights "
              "are NaN", file=sys.stderr)
    print(f"{args.out}: weights of {n} events for the {s.members} members of {s.name}")
    return 0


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
    v.add_argument("--logy", action="store_true", help="a logarithmic y axis in the main panels")
    v.set_defaults(run=run_plot)

    v = verbs.add_parser("serve", help="plot the sets in a browser: a server on 127.0.0.1")
    v.add_argument("--port", type=port, default=0, help="the port (default 0: a free one)")
    v.add_argument("--sets", metavar="DIR", nargs="+", action="extend",
                   help="the set directories (default: the sets directory)")
    v.add_argument("--open", action="store_true", help="open the page in the web browser")
    v.set_defaults(run=run_serve)
    v = verbs.add_parser("lumi", help="parton luminosities against the final-state mass, with "
                         "the sets' bands")
    v.add_argument("sets", metavar="SET", nargs="+")
    v.add_argument("--sqrt-s", type=float, default=13000.0,
                   help="the collider energy in GeV (default 13000)")
    v.add_argument("--channel", choices=("gg", "qq", "qqbar", "qg", "all"), default="gg",
                   help="the parton channel, or all four in panels (default gg)")
    v.add_argument("--out", required=True, help="the figure: .png, .svg or .pdf")
    v.add_argument("--ratio", action="store_true",
                   help="a panel below with every set divided by the first set's central member")
    v.add_argument("--size", type=size, default=(1000, 750), metavar="WxH",
                   help="figure size in pixels (default 1000x750)")
    v.add_argument("--dpi", type=float, default=100.0)
    v.add_argument("--mass-min", type=float,
                   help="the smallest final-state mass in GeV (default 10, or sqrt(s xmin) "
                   "for a set whose x range starts at xmin)")
    v.add_argument("--mass-max", type=float, help="the largest (default sqrt(s)/3)")
    v.add_argument("--points", type=int, default=40, help="masses (default 40)")
    v.add_argument("--cl", type=float,
                   help="rescale every band to this confidence level (per cent, Gaussian)")
    v.add_argument("--symmetric", action="store_true",
                   help="symmetric bands for the hessian sets")
    v.set_defaults(run=run_lumi)

    v = verbs.add_parser("reweight", help="per-event weights of every member of a set for an "
                         "event sample")
    v.add_argument("events", metavar="EVENTS.npz",
                   help="a numpy .npz file of the arrays x1 x2 Q id1 id2 (particle codes)")
    v.add_argument("set", metavar="SET")
    v.add_argument("--reference", metavar="SET2",
                   help="the set whose member 0 is the denominator (default: SET's)")
    v.add_argument("-o", "--out", required=True, metavar="WEIGHTS.npz",
                   help="the weights (events x members) as the array 'weights'")
    v.set_defaults(run=run_reweight)
    return p


def show_warning(message, category, filename, lineno, file=None, line=None):
    """Warnings on standard error, after the progress line is ended; the
    library's own as "kelvor: warning: TEXT"."""
    end_line()
    out = sys.stderr if file is None else file
    if issubclass(category, LibraryWarning):
        out.write(f"kelvor: warning: {message}\n")
    else:
        out.write(warnings.formatwarning(message, category, filename, lineno, line))


def main(argv=None):
    args = parser().parse_args(argv)
    warnings.showwarning = show_warning
    try:
        return args.run(args)
    except Error as e:
        end_line()
        print(str(e), file=sys.stderr)
        return 1
    except BrokenPipeError:
        # the reader of our output went away (kelvor list | head)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        return 1
