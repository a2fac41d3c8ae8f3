"""The uncertainty of a set from its members' values, by the set's error type.

values has the members on its first axis (member 0 first); every other axis
is kept. The error types are those of the set-file header key `errors`:

hessian      members 2k-1 and 2k are the two directions of eigenvector k
             (k = 1..N/2). Asymmetric band about member 0:
                 plus  = sqrt(sum_k max(f[2k-1] - f0, f[2k] - f0, 0)^2)
                 minus = sqrt(sum_k max(f0 - f[2k-1], f0 - f[2k], 0)^2)
             symmetric=True instead gives plus = minus
                 = 1/2 sqrt(sum_k (f[2k-1] - f[2k])^2).
symmhessian  one member per eigenvector (k = 1..N), symmetric about member 0:
                 plus = minus = sqrt(sum_k (f[k] - f0)^2)
replicas     members 1..N are replicas: the band is their mean plus and minus
             their standard deviation sqrt(sum_k (f[k] - mean)^2 / (N - 1)).
none         no band: member 0, plus = minus = 0.
"""

import math
from statistics import NormalDist
from typing import NamedTuple

import numpy as np

ERROR_TYPES = ("hessian", "symmhessian", "replicas", "none")


class Band(NamedTuple):
    """central and its distances minus (down) and plus (up), all >= 0."""
    central: np.ndarray
    minus: np.ndarray
    plus: np.ndarray

    @property
    def lower(self):
        return self.central - self.minus

    @property
    def upper(self):
        return self.central + self.plus


def _error(text):
    from . import Error  # the package's exception, raised for the library's faults too
    return Error(text)


def band(values, errors, *, symmetric=False, scale=1.0):
    """The Band of the members' values (members on the first axis) by the
    error type `errors`; scale multiplies the distances (cl_scale)."""
    values = np.asarray(values, dtype=float)
    if values.ndim == 0 or values.shape[0] == 0:
        raise _error("the uncertainty needs the values of member 0 at least")
    f0, rest = values[0], values[1:]
    n = rest.shape[0]
    if errors == "hessian":
        if n % 2:
            raise _error(f"a hessian set has members in pairs; {n} error members are not")
        up, down = rest[0::2] - f0, rest[1::2] - f0
        if symmetric:
            plus = minus = 0.5 * np.sqrt(np.sum((up - down) ** 2, axis=0))
        else:
            zero = np.zeros_like(up)
            plus = np.sqrt(np.sum(np.maximum(np.maximum(up, down), zero) ** 2, axis=0))
            minus = np.sqrt(np.sum(np.maximum(np.maximum(-up, -down), zero) ** 2, axis=0))
        central = f0
    elif errors == "symmhessian":
        plus = minus = np.sqrt(np.sum((rest - f0) ** 2, axis=0))
        central = f0
    elif errors == "replicas":
        if n < 2:
            raise _error(f"a replica set needs two replicas at least for a spread; it has {n}")
        central = np.mean(rest, axis=0)
        plus = minus = np.std(rest, axis=0, ddof=1)
    elif errors == "none":
        central = f0
        plus = minus = np.zeros_like(f0)
    else:
        raise _error(f"unknown error type {errors!r}: one of {', '.join(ERROR_TYPES)}")
    return Band(central, minus * scale, plus * scale)


# The confidence level of one standard deviation, which "68" stands for.
ONE_SIGMA_CL = 100.0 * math.erf(1.0 / math.sqrt(2.0))  # 68.27 per cent


def sigmas(cl):
    """The half-width in standard deviations of a Gaussian band of confidence
    level cl (per cent): the two-sided quantile, with the convention that 68
    means one standard deviation (68.27%)."""
    if not 0 < cl < 100:
        raise _error(f"a confidence level must lie between 0 and 100 per cent, not {cl}")
    if cl == 68:
        return 1.0
    return NormalDist().inv_cdf(0.5 + cl / 200.0)


def cl_scale(from_cl, to_cl):
    """The factor that turns a Gaussian band of confidence level from_cl (per
    cent) into one of to_cl: sigmas(to_cl) / sigmas(from_cl); 68 is one
    standard deviation, so 90 -> 68 is 1/1.6449."""
    return sigmas(to_cl) / sigmas(from_cl)
