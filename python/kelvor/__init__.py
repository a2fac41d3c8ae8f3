"""libkelvor for Python: parton densities x*f(x, Q) and alpha_s of fit sets.

    import kelvor
    s = kelvor.Set("mstw.QXgrid")       # a name in the sets directory, or a path
    s.xfx(x, Q)                         # shape broadcast(x, Q) + (13,): flavours -6..6
    s.xfx(x, Q, member=3)
    s.alphas(Q)
    s.band(x, Q)                        # central value and uncertainty of the set

Any number of Sets may be open at once. A Set is read once and never
changes; copies (and unpickled pickles, which reopen the file by its path)
answer the same values. close() (or a with block, or dropping the last
reference) lets go of that object's reference to the set only. Evaluation
runs without the GIL, from any number of threads. Errors of the library raise
kelvor.Error with its message; the set stays usable. What the library prints
during a call that succeeds (its warnings) comes as warnings of the category
kelvor.LibraryWarning.

    kelvor.reweight(s, x1, x2, Q, id1, id2)   # per-event weights of every member
"""

import operator
import os
import weakref
from typing import NamedTuple

import numpy as np

try:
    # Only the package laid out in a build tree has this file: it names the
    # build, whose share/kelvor/pdfsets holds the demo sets.
    from ._build_tree import BUILD_PREFIX as _build_prefix
except ImportError:
    _build_prefix = None
if _build_prefix and not os.environ.get("KELVOR_PREFIX") \
        and not os.environ.get("KELVOR_PDFSETS_PATH"):
    os.environ["KELVOR_PREFIX"] = _build_prefix

from . import _kelvor  # noqa: E402
from ._kelvor import Error, LibraryWarning  # noqa: E402
from .uncertainty import Band, band, cl_scale  # noqa: E402

__all__ = ["Set", "Error", "LibraryWarning", "ZeroReferenceWarning", "Band", "band", "cl_scale",
           "reweight", "sets", "set_files", "pdfsets_path", "index_path", "FLAVOURS",
           "flavour_index"]

Error.status = None  # the library's exit status of the stop that raised it

# Names of the thirteen entries of the last axis of xfx: flavours -6..6.
FLAVOURS = ("tbar", "bbar", "cbar", "sbar", "ubar", "dbar", "g", "d", "u", "s", "c", "b", "t")


def flavour_index(flavour):
    """Position on the last axis of xfx of a flavour name ("g", "ubar", ...) or code -6..6."""
    if isinstance(flavour, str):
        if flavour in FLAVOURS:
            return FLAVOURS.index(flavour)
        try:
            flavour = int(flavour)
        except ValueError:
            raise ValueError(f"unknown flavour {flavour!r}: one of {', '.join(FLAVOURS)} "
                             "or a code -6..6") from None
    code = operator.index(flavour)
    if not -6 <= code <= 6:
        raise ValueError(f"flavour code {code} is outside -6..6")
    return code + 6


def pdfsets_path():
    """The sets directory: $KELVOR_PDFSETS_PATH or <prefix>/share/kelvor/pdfsets."""
    return _kelvor.pdfsets_path()


def index_path():
    """The set index of the numbered sets, pdfsets.index in the sets directory."""
    return _kelvor.pdfsets_index_path()


def _member_list(members):
    """Member numbers as the module takes them: a one-dimensional int64 array."""
    if isinstance(members, range):
        return np.arange(members.start, members.stop, members.step, dtype=np.int64)
    wanted = np.asarray(members)
    if wanted.ndim != 1 or (wanted.size and not np.issubdtype(wanted.dtype, np.integer)):
        wanted = np.array([operator.index(m) for m in np.ravel(members)], dtype=np.int64)
    return wanted.astype(np.int64, copy=False)


def _points(x, Q):
    x, Q = np.broadcast_arrays(np.asarray(x, dtype=float), np.asarray(Q, dtype=float))
    return np.ascontiguousarray(x).ravel(), np.ascontiguousarray(Q).ravel(), x.shape


def _reopen(path):
    return Set(path)


class Set:
    """A set file, read once into the library.

    name: a file name in the sets directory, or a path (a name holding "/").
    """

    def __init__(self, name):
        self._handle = None
        self._handle = _kelvor.open(os.fspath(name))
        self._header = _kelvor.header(self._handle)

    def close(self):
        """Lets go of this object's reference to the set; the Set cannot be
        used afterwards (copies made before keep theirs)."""
        self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __reduce__(self):
        # a pickle names the file; unpickling opens it again
        return (_reopen, (self.path,))

    def _live(self):
        if self._handle is None:
            raise Error("the set is closed")
        return self._handle

    def __repr__(self):
        state = "" if self._handle is not None else ", closed"
        return f"<kelvor.Set {self.name!r} ({self.family}, {self.members} members{state})>"

    # ---- what the set is --------------------------------------------------

    @property
    def name(self):
        return self._header["name"]

    @property
    def path(self):
        """The set file."""
        return self._header["file"]

    @property
    def family(self):
        """The backend key of the set file's header ("mstw", "nnpdf20", ...)."""
        return self._header["backend"]

    @property
    def members(self):
        """The number of members, the central one (0) included: members are 0..members-1."""
        return self._header["members"]

    @property
    def description(self):
        """The header's description lines, one text."""
        return "\n".join(self._header["description"])

    @property
    def errors(self):
        """How the members give the uncertainty: hessian, symmhessian, replicas or none."""
        return self._header["errors"]

    @property
    def errors_cl(self):
        """The confidence level (per cent) of the set's uncertainty."""
        return self._header["errors_cl"]

    @property
    def header(self):
        """The set-file header's values, as a dict."""
        return {k: v for k, v in self._header.items() if k not in ("members", "x_range", "q2_range")}

    @property
    def has_photon(self):
        return self._header["has_photon"]

    @property
    def x_range(self):
        """(xmin, xmax) of the set."""
        return self._header["x_range"]

    @property
    def q2_range(self):
        """(Q2min, Q2max) of the set, GeV^2."""
        return self._header["q2_range"]

    def masses(self, member=0):
        """Charm, bottom and top mass (GeV) that a member uses."""
        return _kelvor.masses(self._live(), self._member(member))

    def _member(self, member):
        return operator.index(member)

    # ---- evaluation -------------------------------------------------------

    def xfx(self, x, Q, member=0):
        """x*f(x, Q) of a member: x and Q (GeV) are scalars or arrays, broadcast
        together; the result has their shape and a last axis of 13 (-6..6)."""
        xs, Qs, shape = _points(x, Q)
        f = _kelvor.evolve_members(self._live(), _member_list([member]), xs, Qs)
        return f[0].reshape(shape + (13,))

    def photon(self, x, Q, member=0):
        """x*photon(x, Q) of a member, for the families that have one; the shape of
        x and Q broadcast together."""
        if not self.has_photon:
            raise Error(f"set {self.name}: the {self.family} family has no photon density")
        xs, Qs, shape = _points(x, Q)
        _, p = _kelvor.evolve_members(self._live(), _member_list([member]), xs, Qs, photon=True)
        return p[0].reshape(shape)

    def alphas(self, Q, member=0):
        """alpha_s at Q (GeV, scalar or array) of a member."""
        Qa = np.asarray(Q, dtype=float)
        a = _kelvor.alphas(self._live(), self._member(member), np.ascontiguousarray(Qa).ravel())
        return float(a[0]) if Qa.ndim == 0 else a.reshape(Qa.shape)

    def xfx_members(self, x, Q, members=None, *, photon=False, progress=None):
        """x*f of several members (default: all; a range or an array of member
        numbers): shape (len(members),) + the shape of xfx. With photon=True,
        also the photon densities: a pair. progress: an object with show(text)
        and clear(), or None."""
        wanted = np.arange(self.members) if members is None else _member_list(members)
        xs, Qs, shape = _points(x, Q)
        if photon and not self.has_photon:
            raise Error(f"set {self.name}: the {self.family} family has no photon density")
        # in blocks of members when a progress line shows how far it is
        blocks = [wanted] if progress is None or len(wanted) < 2 else \
            np.array_split(wanted, min(50, len(wanted)))
        parts, done = [], 0
        try:
            for block in blocks:
                if progress is not None:
                    progress.show(f"{self.name}: member {done + 1}/{len(wanted)}")
                parts.append(_kelvor.evolve_members(self._live(), block, xs, Qs, photon=photon))
                done += len(block)
        finally:
            if progress is not None:
                progress.clear()
        f = np.concatenate([p[0] if photon else p for p in parts]) if len(parts) > 1 \
            else parts[0][0] if photon else parts[0]
        f = f.reshape((len(wanted),) + shape + (13,))
        if not photon:
            return f
        p = np.concatenate([p[1] for p in parts]) if len(parts) > 1 else parts[0][1]
        return f, p.reshape((len(wanted),) + shape)

    def band(self, x, Q, *, cl=None, symmetric=False, progress=None):
        """The set's central value and uncertainty at (x, Q) by its error type
        (Band of arrays shaped as xfx); cl rescales it to another confidence
        level (per cent), Gaussian."""
        values = self.xfx_members(x, Q, progress=progress)
        scale = 1.0 if cl is None else cl_scale(self.errors_cl, cl)
        return band(values, self.errors, symmetric=symmetric, scale=scale)


from .reweight import ZeroReferenceWarning, reweight  # noqa: E402


# ---- the sets directory and the index -------------------------------------


class IndexEntry(NamedTuple):
    """Numbers first..last select members 0..last-first of file (as the index
    writes it; path is the file itself)."""
    first: int
    last: int
    file: str
    path: str


def sets():
    """The entries of the set index, read by the library's own rules (the
    numbered-set interface's); empty when there is no index file."""
    path = index_path()
    if not os.path.exists(path):
        return []
    return [IndexEntry(*entry) for entry in _kelvor.read_set_index(path)]


def set_files():
    """The set files in the sets directory (names relative to it), sorted."""
    root = pdfsets_path()
    found = []
    for directory, subdirectories, files in os.walk(root):
        subdirectories.sort()
        for name in files:
            path = os.path.join(directory, name)
            try:
                with open(path, "rb") as f:
                    first = f.readline(64)
            except OSError:
                continue
            if first.split() == [b"KELVOR-SET", b"1"]:
                found.append(os.path.relpath(path, root))
    return sorted(found)
