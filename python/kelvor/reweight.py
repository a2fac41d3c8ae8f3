"""Per-event weights of an event sample for every member of a set.

For event i with partons (x1, id1) and (x2, id2) at the scale Q,

    w[i, k] = f_k(x1, id1, Q) f_k(x2, id2, Q) / (f_0(x1, id1, Q) f_0(x2, id2, Q))

for every member k of the set, f_0 member 0 of the reference set (the set
itself by default). The x factors of x*f cancel. The loop runs in the
module's C++ without the GIL, on the machine's cores, all members at a
point in one call.

numpy arrays in: a numpy array out. Dask arrays in (one-dimensional, chunked
over events): a Dask array out, chunked the same way over events, with all
members in one chunk along the second axis; each worker process opens the set
by its path once and keeps it, and nothing is gathered on the client.
"""

import threading
import warnings
import weakref

import numpy as np

from . import Set, _kelvor


class ZeroReferenceWarning(UserWarning):
    """Events whose denominator f_0(x1) f_0(x2) is zero: their weights are NaN."""


# ---- the per-process cache of sets opened by path --------------------------

_cache_lock = threading.Lock()
_cache = {}  # path -> Set, or a weak reference to a Set the caller holds
opened_here = {}  # path -> how often this process has opened the file for chunks


def _cached(path):
    """The open Set of the file at path in this process: one the caller
    registered, or one opened here once and kept."""
    with _cache_lock:
        held = _cache.get(path)
        s = held() if isinstance(held, weakref.ref) else held
        if s is not None and s._handle is not None:
            return s
        opened_here[path] = opened_here.get(path, 0) + 1
        s = Set(path)
        _cache[path] = s
        return s


def _register(s):
    """Lets this process's chunks use the caller's own open Set."""
    with _cache_lock:
        held = _cache.get(s.path)
        if not isinstance(held, Set) or held._handle is None:
            _cache[s.path] = weakref.ref(s)


# ---- the weights -----------------------------------------------------------


def _codes(ids, what):
    ids = np.asarray(ids)
    if ids.size and not np.issubdtype(ids.dtype, np.integer):
        as_int = ids.astype(np.int64)
        if not np.array_equal(as_int, ids):
            raise ValueError(f"{what}: parton codes must be whole numbers")
        ids = as_int
    if ids.size and (ids.min() < np.iinfo(np.int32).min or ids.max() > np.iinfo(np.int32).max):
        raise ValueError(f"{what}: a parton code is out of range")
    return np.ascontiguousarray(ids, dtype=np.int32)


def counted_weights(s, x1, x2, Q, id1, id2, reference=None):
    """reweight() of numpy arrays, without the warning: (weights, the number
    of events whose denominator is zero)."""
    _check_sets(s, reference)
    return _weights(s, reference, x1, x2, Q, id1, id2)


def _check_sets(s, reference):
    if not isinstance(s, Set) or (reference is not None and not isinstance(reference, Set)):
        raise TypeError("s and reference must be kelvor.Set objects")


def _weights(s, reference, x1, x2, Q, id1, id2):
    """The module's call on numpy arrays: (weights, events with zero denominator)."""
    x1, x2, Q = (np.ascontiguousarray(a, dtype=float) for a in (x1, x2, Q))
    ref = None if reference is None else reference._live()
    return _kelvor.reweight(s._live(), ref, x1, x2, Q, _codes(id1, "id1"), _codes(id2, "id2"))


def _chunk(x1, x2, Q, id1, id2, *, path, reference_path):
    """One chunk on a worker: the sets from this process's cache."""
    s = _cached(path)
    reference = None if reference_path is None else _cached(reference_path)
    return _weights(s, reference, x1, x2, Q, id1, id2)[0]


def _is_dask(a):
    return type(a).__module__.startswith("dask.")


def reweight(s, x1, x2, Q, id1, id2, reference=None):
    """Weights (n_events, s.members) of every member of the Set s for events
    (x1, x2, Q, id1, id2): one-dimensional arrays of one length, ids particle
    codes (21 or 0 the gluon, 1..6 d u s c b t, -1..-6 their antiquarks, 22
    the photon where the family has one). reference: another Set whose member
    0 is the denominator (default: member 0 of s). Where the denominator is
    zero the weights are NaN, and a ZeroReferenceWarning gives their count
    (numpy input; with Dask, count np.isnan(w[:, 0]) of the result)."""
    _check_sets(s, reference)
    inputs = (x1, x2, Q, id1, id2)
    if any(_is_dask(a) for a in inputs):
        return _reweight_dask(s, reference, *inputs)
    w, zero = _weights(s, reference, *inputs)
    if zero:
        warnings.warn(f"{zero} of {len(w)} events have f_0(x1) f_0(x2) = 0 in "
                      f"{(reference or s).name}: their weights are NaN",
                      ZeroReferenceWarning, stacklevel=2)
    return w


def _reweight_dask(s, reference, x1, x2, Q, id1, id2):
    import dask.array as da

    arrays = [da.asarray(a) for a in (x1, x2, Q, id1, id2)]
    if any(a.ndim != 1 for a in arrays):
        raise ValueError("x1, x2, Q, id1 and id2 must be one-dimensional arrays")
    if len({a.shape[0] for a in arrays}) != 1:
        raise ValueError("x1, x2, Q, id1 and id2 must be of one length")
    # the events chunked as x1 is
    chunks = arrays[0].chunks[0]
    arrays = [a.rechunk((chunks,)) if a.chunks[0] != chunks else a for a in arrays]
    _register(s)
    if reference is not None:
        _register(reference)
    from dask.base import tokenize

    members = s.members
    reference_path = None if reference is None else reference.path
    name = "kelvor-reweight-" + tokenize(*(a.name for a in arrays), s.path, reference_path)
    return da.map_blocks(_chunk, *arrays, path=s.path, reference_path=reference_path,
                         new_axis=1, chunks=(chunks, (members,)), dtype=float,
                         meta=np.empty((0, members)), name=name)
