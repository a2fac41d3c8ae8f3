"""kelvor serve: the sets of the user's set directories plotted in a browser.

A small HTTP server (the standard library's, one thread per request) bound to
127.0.0.1. It serves its page (web/), the page's static files and a JSON API:

    GET /api/sets    the set files of the directories, with what each set is
    GET /api/xfx     x*f of one member at points, the library's numbers
    GET /api/curve   a flavour or combination of flavours along x or Q, with
                     the set's uncertainty band (kelvor.band)

A set is named "D/PATH": PATH relative to the D-th set directory (0, 1, ...).
It is opened only when it resolves (symlinks followed) inside that directory
and its file starts as a set file does; anything else is refused with 403.
Every parameter is checked and every request bounded; a fault of the
library's (a point at which a backend stops) answers 422 with its message.
Numbers are written with 17 significant digits, so that they read back as the
same doubles that kelvor.Set.xfx gives.
"""

import collections
import contextlib
import http.server
import json
import math
import mimetypes
import os
import re
import sys
import threading
import traceback
import urllib.parse
import webbrowser

import numpy as np

from . import FLAVOURS, Error, Set, cl_scale
from .uncertainty import band

# Sets kept open at once; one more closes the least recently used (each open
# set holds its tables in memory).
MAX_OPEN_SETS = 16

# Bounds of a request.
MAX_QUERY = 4096           # characters of the query text
MAX_FIELDS = 32            # parameters of one query
MAX_POINTS = 1000          # points of /api/xfx, grid points of /api/curve
MAX_EVALUATIONS = 250_000  # members x points of one /api/curve band
MAX_FLAVOUR_TEXT = 80      # characters of a flavour combination
X_BOUNDS = (1e-12, 1.0)    # accepted x (the library extrapolates or stops beyond a set's range)
Q_BOUNDS = (1e-3, 1e8)     # accepted Q, GeV

PHOTON = "photon"
FLAVOUR_NAMES = FLAVOURS + (PHOTON,)
WEB_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web")
# The page's plotting library, fetched at build time (python/CMakeLists.txt).
PLOT_LIBRARY = "vendor/uPlot.iife.min.js"


class Refusal(Exception):
    """A request answered with an HTTP error status and a message."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


def bad(message):
    return Refusal(400, message)


# ---- JSON with every digit --------------------------------------------------


def _write_json(value, out):
    if isinstance(value, bool) or value is None:
        out.append(json.dumps(value))
    elif isinstance(value, float):
        # 17 significant digits read back as the same double; JSON has no
        # NaN or infinity: null
        if not math.isfinite(value):
            out.append("null")
        else:
            text = format(value, ".17g")
            # a float stays one for readers that tell 1.0 from 1 (and -0.0 from 0)
            out.append(text if any(c in text for c in ".e") else text + ".0")
    elif isinstance(value, int):
        out.append(str(value))
    elif isinstance(value, str):
        out.append(json.dumps(value))
    elif isinstance(value, np.ndarray):
        _write_json(value.tolist(), out)
    elif isinstance(value, dict):
        out.append("{")
        for k, (key, item) in enumerate(value.items()):
            if k:
                out.append(",")
            out.append(json.dumps(str(key)))
            out.append(":")
            _write_json(item, out)
        out.append("}")
    elif isinstance(value, (list, tuple)):
        out.append("[")
        for k, item in enumerate(value):
            if k:
                out.append(",")
            _write_json(item, out)
        out.append("]")
    else:
        raise TypeError(f"no JSON for {type(value).__name__}")


def to_json(value):
    """JSON text of dicts, lists, strings, numbers and numpy arrays; floats with
    17 significant digits (never fewer digits than the double needs), NaN and
    infinities as null."""
    out = []
    _write_json(value, out)
    return "".join(out)


# ---- the sets ---------------------------------------------------------------


def is_set_file(path):
    """Whether the file starts with a set file's first line."""
    try:
        with open(path, "rb") as f:
            return f.readline(64).split() == [b"KELVOR-SET", b"1"]
    except OSError:
        return False


def _stamp(path):
    """What tells that a file changed."""
    st = os.stat(path)
    return st.st_mtime_ns, st.st_size, st.st_ino


def _inside(path, root):
    return path == root or path.startswith(root.rstrip(os.sep) + os.sep)


class SetDirectories:
    """The set directories given, and the names "D/PATH" of the sets in them."""

    def __init__(self, directories):
        if not directories:
            raise Error("kelvor serve: no set directory")
        self.given = [os.path.abspath(d) for d in directories]
        self.roots = []
        for d in self.given:
            if not os.path.isdir(d):
                raise Error(f"kelvor serve: {d} is not a directory")
            self.roots.append(os.path.realpath(d))

    def resolve(self, name):
        """The real path of the set named "D/PATH"; Refusal 403 for a name that
        leaves the directory or is no set file, 404 for one that does not exist."""
        if not isinstance(name, str) or "\0" in name or "\\" in name:
            raise Refusal(403, "a set name is D/PATH, PATH inside set directory D")
        head, _, relative = name.partition("/")
        if not re.fullmatch(r"\d{1,3}", head) or int(head) >= len(self.roots):
            raise Refusal(403, f"set {name!r}: the set directories are numbered 0.."
                               f"{len(self.roots) - 1}")
        parts = relative.split("/")
        if not relative or relative.startswith("/") or any(p in ("", ".", "..") for p in parts):
            raise Refusal(403, f"set {name!r}: PATH must lie inside set directory {head} "
                               "(no leading /, no empty, . or .. parts)")
        root = self.roots[int(head)]
        path = os.path.realpath(os.path.join(root, *parts))
        if not _inside(path, root):
            raise Refusal(403, f"set {name!r} leads outside set directory {head}")
        if not os.path.exists(path):
            raise Refusal(404, f"set {name!r}: no such file")
        if not os.path.isfile(path) or not is_set_file(path):
            raise Refusal(403, f"set {name!r} is not a set file")
        return path

    def files(self):
        """(name, real path) of every set file in the directories, sorted by
        directory and path; files whose link leads out are left out."""
        found = []
        for k, root in enumerate(self.roots):
            names = []
            for directory, subdirectories, files in os.walk(root):
                subdirectories.sort()  # links to directories are not followed
                for file in files:
                    relative = os.path.relpath(os.path.join(directory, file), root)
                    names.append(relative.replace(os.sep, "/"))
            for relative in sorted(names):
                name = f"{k}/{relative}"
                try:
                    found.append((name, self.resolve(name)))
                except Refusal:
                    pass
        return found


class SetCache:
    """The sets kept open, at most `limit`: opening one more closes the least
    recently used. A file changed since it was opened is opened again. Not
    locked: Library holds it under its lock."""

    def __init__(self, limit=MAX_OPEN_SETS):
        if limit < 1:
            raise ValueError("a set cache holds one set at least")
        self.limit = limit
        self._open = collections.OrderedDict()  # path -> (stamp, Set)

    def get(self, path):
        stamp = _stamp(path)
        held = self._open.pop(path, None)
        if held is not None and held[0] != stamp:
            held[1].close()
            held = None
        if held is None:
            while len(self._open) >= self.limit:
                _, (_, old) = self._open.popitem(last=False)
                old.close()
            held = (stamp, Set(path))
        self._open[path] = held
        return held[1]

    def paths(self):
        """The open sets' paths, least recently used first."""
        return list(self._open)

    def close(self):
        while self._open:
            _, (_, s) = self._open.popitem(last=False)
            s.close()


class Library:
    """The sets behind one lock: the library is not re-entrant, and a set's
    current member is the library's state. What the library prints goes to
    standard error (standard output holds the server's URL)."""

    def __init__(self, limit=MAX_OPEN_SETS):
        self._lock = threading.Lock()
        self._cache = SetCache(limit)
        self._about = {}  # path -> (stamp, what /api/sets says of the set)

    @contextlib.contextmanager
    def open(self, path):
        with self._lock, contextlib.redirect_stdout(sys.stderr):
            yield self._cache.get(path)

    def about(self, path):
        """What the listing says of a set (kept until the file changes)."""
        stamp = _stamp(path)
        known = self._about.get(path)
        if known is not None and known[0] == stamp:
            return known[1]
        try:
            with self.open(path) as s:
                x0, x1 = s.x_range
                q0, q1 = s.q2_range
                info = {"set_name": s.name, "family": s.family, "members": s.members,
                        "errors": s.errors, "errors_cl": s.errors_cl,
                        "description": s.description, "x_range": [x0, x1],
                        "q2_range": [q0, q1], "has_photon": bool(s.has_photon)}
        except Error as e:
            info = {"error": str(e)}
        self._about[path] = (stamp, info)
        return info

    def open_paths(self):
        with self._lock:
            return self._cache.paths()

    def close(self):
        with self._lock:
            self._cache.close()


# ---- parameters -------------------------------------------------------------

_NUMBER = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d{1,3})?")


def number(text, what, bounds=None):
    if len(text) > 40 or not _NUMBER.fullmatch(text):
        raise bad(f"{what}: {text[:40]!r} is not a number")
    v = float(text)
    if not math.isfinite(v):
        raise bad(f"{what}: {text!r} is not a number")
    if bounds is not None and not bounds[0] <= v <= bounds[1]:
        raise bad(f"{what} = {text} is outside {bounds[0]:g} .. {bounds[1]:g}")
    return v


def numbers(text, what, bounds):
    values = [number(t.strip(), what, bounds) for t in text.split(",")]
    if len(values) > MAX_POINTS:
        raise bad(f"{what}: {len(values)} values, {MAX_POINTS} at most")
    return values


def integer(text, what, low, high):
    if not re.fullmatch(r"\d{1,9}", text):
        raise bad(f"{what}: {text[:40]!r} is not a whole number")
    v = int(text)
    if not low <= v <= high:
        raise bad(f"{what} = {v} is outside {low} .. {high}")
    return v


def switch(text, what):
    if text not in ("0", "1"):
        raise bad(f"{what} is 0 or 1, not {text[:40]!r}")
    return text == "1"


class Query:
    """The parameters of a request: each one at most once, none unknown."""

    def __init__(self, text, known):
        if len(text) > MAX_QUERY:
            raise Refusal(414, f"the query has {len(text)} characters, {MAX_QUERY} at most")
        try:
            pairs = urllib.parse.parse_qsl(text, keep_blank_values=True, strict_parsing=bool(text),
                                           max_num_fields=MAX_FIELDS, errors="strict")
        except (ValueError, UnicodeDecodeError) as e:
            raise bad(f"the query does not parse: {e}") from None
        self.values = {}
        for key, value in pairs:
            if key not in known:
                raise bad(f"unknown parameter {key[:40]!r}: this request takes "
                          f"{', '.join(sorted(known))}")
            if key in self.values:
                raise bad(f"parameter {key!r} is given twice")
            self.values[key] = value

    def get(self, key, default=None):
        return self.values.get(key, default)

    def need(self, key):
        if key not in self.values:
            raise bad(f"parameter {key!r} is missing")
        return self.values[key]


# ---- flavour combinations ---------------------------------------------------

_TOKEN = re.compile(r"\s*(?:([a-z]+)|([-+/()]))")


class Flavour:
    """A flavour (the 13 names and photon) or a combination of them: sums and
    differences, and one quotient of two such, e.g. u-ubar, d/u,
    (s+sbar)/(ubar+dbar)."""

    def __init__(self, text):
        if not text or len(text) > MAX_FLAVOUR_TEXT:
            raise bad(f"flavour: 1 to {MAX_FLAVOUR_TEXT} characters")
        tokens, at = [], 0
        while at < len(text):
            m = _TOKEN.match(text, at)
            if m is None or m.end() == at:
                if text[at:].strip() == "":
                    break
                raise bad(f"flavour {text!r}: unexpected {text[at:at + 10]!r}")
            tokens.append(m.group(1) or m.group(2))
            at = m.end()
        self._tokens, self._at = tokens, 0
        self.numerator = self._side(text)
        self.denominator = None
        if self._peek() == "/":
            self._at += 1
            self.denominator = self._side(text)
        if self._peek() is not None:
            # a + left unescaped in a URL arrives as a blank
            hint = " (a + in a URL is written %2B)" if " " in text.strip() else ""
            raise bad(f"flavour {text!r}: unexpected {self._peek()!r}{hint}")
        self.uses_photon = any(name == PHOTON for _, name in
                               self.numerator + (self.denominator or []))
        self.text = self._format(self.numerator, self.denominator is not None)
        if self.denominator is not None:
            self.text += "/" + self._format(self.denominator, True)

    def _peek(self):
        return self._tokens[self._at] if self._at < len(self._tokens) else None

    def _side(self, text):
        if self._peek() == "(":
            self._at += 1
            terms = self._sum(text)
            if self._peek() != ")":
                raise bad(f"flavour {text!r}: a ( without its )")
            self._at += 1
            return terms
        return self._sum(text)

    def _sum(self, text):
        terms, sign = [], 1
        if self._peek() in ("+", "-"):
            sign = -1 if self._peek() == "-" else 1
            self._at += 1
        while True:
            name = self._peek()
            if name not in FLAVOUR_NAMES:
                shown = "the end" if name is None else repr(name)
                raise bad(f"flavour {text!r}: expected a flavour ({', '.join(FLAVOUR_NAMES)}), "
                          f"found {shown}")
            terms.append((sign, name))
            self._at += 1
            if self._peek() not in ("+", "-"):
                return terms
            sign = -1 if self._peek() == "-" else 1
            self._at += 1

    @staticmethod
    def _format(terms, quotient):
        text = "".join(("-" if sign < 0 else "+") + name for sign, name in terms)
        text = text[1:] if text.startswith("+") else text
        return f"({text})" if quotient and len(terms) > 1 else text

    def of(self, f, photon):
        """The combination's values from xfx values f (last axis 13) and the photon's."""
        def total(terms):
            out = None
            for sign, name in terms:
                v = photon if name == PHOTON else f[..., FLAVOURS.index(name)]
                out = (v if sign > 0 else -v) if out is None else \
                    (out + v if sign > 0 else out - v)
            return out

        value = total(self.numerator)
        if self.denominator is not None:
            with np.errstate(divide="ignore", invalid="ignore"):
                value = value / total(self.denominator)
        return value


# ---- the API ----------------------------------------------------------------


class Api:
    """The JSON API's answers (dicts), from the sets of the directories."""

    def __init__(self, directories, library):
        self.directories = directories
        self.library = library

    def sets(self, query):
        Query(query, set())
        listing = []
        for name, path in self.directories.files():
            entry = {"set": name, "path": path}
            entry.update(self.library.about(path))
            listing.append(entry)
        return {"directories": self.directories.given, "flavours": list(FLAVOUR_NAMES),
                "sets": listing,
                "limits": {"points": MAX_POINTS, "evaluations": MAX_EVALUATIONS,
                           "x": list(X_BOUNDS), "Q": list(Q_BOUNDS)}}

    def _member(self, q, s):
        return integer(q.get("member", "0"), "member", 0, s.members - 1)

    def xfx(self, query):
        q = Query(query, {"set", "member", "x", "Q"})
        name = q.need("set")
        path = self.directories.resolve(name)
        x = numbers(q.need("x"), "x", X_BOUNDS)
        Q = numbers(q.need("Q"), "Q", Q_BOUNDS)
        if len(x) != len(Q) and 1 not in (len(x), len(Q)):
            raise bad(f"x has {len(x)} values and Q {len(Q)}: one length, or one of them a "
                      "single value")
        x, Q = np.broadcast_arrays(np.array(x), np.array(Q))
        with self.library.open(path) as s:
            member = self._member(q, s)
            f = s.xfx(x, Q, member=member)
            answer = {"set": name, "name": s.name, "member": member, "x": x, "Q": Q,
                      "flavours": list(FLAVOURS), "xfx": f}
            if s.has_photon:
                answer["photon"] = s.photon(x, Q, member=member)
        return answer

    def curve(self, query):
        q = Query(query, {"set", "flavour", "against", "x", "Q", "min", "max", "points",
                          "spacing", "band", "cl", "symmetric"})
        name = q.need("set")
        path = self.directories.resolve(name)
        flavour = Flavour(q.need("flavour"))
        against = q.get("against", "x")
        if against not in ("x", "Q"):
            raise bad(f"against is x or Q, not {against[:40]!r}")
        fixed_name = "Q" if against == "x" else "x"
        if against in q.values:
            raise bad(f"parameter {against!r} has no use against {against}: the grid is "
                      "min .. max")
        bounds = X_BOUNDS if against == "x" else Q_BOUNDS
        fixed = number(q.need(fixed_name), fixed_name, Q_BOUNDS if against == "x" else X_BOUNDS)
        lo = number(q.need("min"), "min", bounds)
        hi = number(q.need("max"), "max", bounds)
        if not lo < hi:
            raise bad(f"min = {lo:g} must be below max = {hi:g}")
        points = integer(q.get("points", "200"), "points", 2, MAX_POINTS)
        spacing = q.get("spacing", "log")
        if spacing not in ("log", "linear"):
            raise bad(f"spacing is log or linear, not {spacing[:40]!r}")
        grid = np.geomspace(lo, hi, points) if spacing == "log" else np.linspace(lo, hi, points)
        want_band = switch(q.get("band", "1"), "band")
        symmetric = switch(q.get("symmetric", "0"), "symmetric")
        cl = q.get("cl")
        cl = None if cl is None else number(cl, "cl")
        if cl is not None and not 0 < cl < 100:
            raise bad(f"cl = {cl:g} is outside 0 .. 100 per cent")
        x, Q = (grid, np.full(points, fixed)) if against == "x" else (np.full(points, fixed), grid)

        with self.library.open(path) as s:
            if flavour.uses_photon and not s.has_photon:
                raise bad(f"set {name!r} ({s.family}) has no photon density")
            with_band = want_band and s.errors != "none" and s.members > 1
            members = list(range(s.members)) if with_band else [0]
            if len(members) * points > MAX_EVALUATIONS:
                raise bad(f"{len(members)} members x {points} points is more than "
                          f"{MAX_EVALUATIONS} evaluations; ask for fewer points")
            values = s.xfx_members(x, Q, members, photon=flavour.uses_photon)
            f, p = values if flavour.uses_photon else (values, None)
            v = flavour.of(f, p)
            answer = {"set": name, "name": s.name, "flavour": flavour.text, "against": against,
                      fixed_name: fixed, against: grid, "member0": v[0],
                      "errors": s.errors, "cl": None, "central": None, "lower": None,
                      "upper": None}
            if with_band:
                scale = 1.0 if cl is None else cl_scale(s.errors_cl, cl)
                with np.errstate(invalid="ignore"):
                    b = band(v, s.errors, symmetric=symmetric, scale=scale)
                answer.update(cl=s.errors_cl if cl is None else cl, central=b.central,
                              lower=b.lower, upper=b.upper)
        return answer


# ---- HTTP -------------------------------------------------------------------


def static_files(root=WEB_DIR):
    """URL path -> (file, content type) of the page's files: everything below
    web/ but its npm manifests, and nothing that leads out of it."""
    files = {}
    if not os.path.isdir(root):
        return files
    real_root = os.path.realpath(root)
    for directory, subdirectories, names in os.walk(real_root):
        subdirectories.sort()
        for file in names:
            if file in ("package.json", "package-lock.json"):
                continue
            path = os.path.realpath(os.path.join(directory, file))
            if _inside(path, real_root) and os.path.isfile(path):
                relative = os.path.relpath(os.path.join(directory, file), real_root)
                kind = mimetypes.guess_type(file)[0] or "application/octet-stream"
                if kind.startswith("text/") or kind in ("application/javascript",):
                    kind += "; charset=utf-8"
                files[relative.replace(os.sep, "/")] = (path, kind)
    return files


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "kelvor-serve"
    # The page and its scripts come from this server only; nothing is fetched
    # from elsewhere, so the page works offline.
    POLICY = ("default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
              "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'")

    def log_message(self, format, *args):
        if self.server.log_requests:
            super().log_message(format, *args)

    def _send(self, status, body, kind):
        data = body.encode("utf-8") if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Content-Security-Policy", self.POLICY)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def _json(self, status, value):
        self._send(status, to_json(value), "application/json")

    def _host_is_ours(self):
        # A page elsewhere whose name is made to point at 127.0.0.1 (DNS
        # rebinding) sends its own name as Host: refused.
        port = self.server.server_address[1]
        return self.headers.get("Host", "") in (f"127.0.0.1:{port}", f"localhost:{port}")

    def do_GET(self):
        try:
            if not self._host_is_ours():
                raise Refusal(403, "this server answers requests for 127.0.0.1 only")
            target = urllib.parse.urlsplit(self.path)
            path = urllib.parse.unquote(target.path, errors="strict")
            api = self.server.api
            routes = {"/api/sets": api.sets, "/api/xfx": api.xfx, "/api/curve": api.curve}
            if path in routes:
                self._json(200, routes[path](target.query))
            elif path.startswith("/api/"):
                raise Refusal(404, f"no endpoint {path}: {', '.join(routes)}")
            else:
                self._static(path)
        except Refusal as e:
            self._json(e.status, {"error": str(e)})
        except Error as e:
            self._json(422, {"error": str(e)})
        except UnicodeDecodeError:
            self._json(400, {"error": "the request's path is not UTF-8"})
        except Exception as e:  # a fault of ours: said, and logged with its trace
            self.log_error("%s", traceback.format_exc())
            self._json(500, {"error": f"kelvor serve: {type(e).__name__}: {e}"})

    do_HEAD = do_GET

    def _refuse_method(self):
        self._json(405, {"error": f"{self.command}: this server answers GET only"})

    do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = _refuse_method

    def _static(self, path):
        files = self.server.static
        relative = None
        if path == "/":
            relative = "index.html"
        elif path.startswith("/static/"):
            relative = path[len("/static/"):]
        if relative not in files:
            if ".." in path.split("/") or "\0" in path:
                raise Refusal(403, "the page's files lie in its own folder")
            if path == "/" and files == {}:
                raise Refusal(503, "this installation has no page (built without it); "
                                   "the JSON API under /api/ works")
            raise Refusal(404, f"no file {path}")
        file, kind = files[relative]
        with open(file, "rb") as f:
            self._send(200, f.read(), kind)


class Server(http.server.ThreadingHTTPServer):
    """The server on 127.0.0.1: port 0 picks a free one."""

    daemon_threads = True

    def __init__(self, directories, port=0, *, open_sets=MAX_OPEN_SETS, log_requests=True,
                 web_dir=WEB_DIR):
        self.library = Library(open_sets)
        self.api = Api(SetDirectories(directories), self.library)
        # the page is served only with its plotting library
        self.static = static_files(web_dir)
        if PLOT_LIBRARY not in self.static:
            self.static = {}
        self.log_requests = log_requests
        super().__init__(("127.0.0.1", port), Handler)

    @property
    def url(self):
        return f"http://127.0.0.1:{self.server_address[1]}/"

    def server_close(self):
        super().server_close()
        self.library.close()


def run(args):
    """kelvor serve: prints the URL as the first line of standard output,
    serves until interrupted."""
    from . import pdfsets_path
    directories = args.sets or [pdfsets_path()]
    try:
        server = Server(directories, args.port)
    except OSError as e:
        raise Error(f"kelvor serve: cannot listen on 127.0.0.1:{args.port}: {e.strerror}") \
            from None
    with server:
        print(server.url, flush=True)
        if not server.static:
            print("kelvor serve: the page's plotting library is not installed; only the JSON "
                  "API answers", file=sys.stderr)
        if args.open:
            webbrowser.open(server.url)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0
