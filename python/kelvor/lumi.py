"""Parton luminosities of a set against the final-state mass M_X at a
hadron-collider energy sqrt(s):

    L_ij(M_X) = dL_ij/dM_X^2 = (1/s) * integral over |y| <= Y of f_i(x1, M_X) f_j(x2, M_X) dy,
    x1 = sqrt(tau) e^y, x2 = sqrt(tau) e^-y, tau = M_X^2 / s    (GeV^-2),

with the factorisation scale M_X, summed over the pairs of a channel (d u s c
b and their antiquarks; no top):

    gg      g(x1) g(x2)
    qg      sum_q [q(x1) + qbar(x1)] g(x2) + g(x1) [q(x2) + qbar(x2)]
    qqbar   sum_q q(x1) qbar(x2) + qbar(x1) q(x2)
    qq      sum_q,q' q(x1) q'(x2) + qbar(x1) qbar'(x2)

Every channel is symmetric under y -> -y, so the integral is twice the one over
0 <= y <= Y. Y is ln(1/sqrt(tau)) cut where x1 or x2 would leave the set's x
range (Y = min(ln(xmax/sqrt(tau)), ln(sqrt(tau)/xmin))); a mass where nothing
is left gives NaN.

The quadrature: composite Gauss-Legendre in y, NODES nodes on each of P equal
panels of [0, Y]. Grids interpolated piecewise make the integrand smooth only
between their nodes, so P is chosen by doubling: starting from 8 panels, the
first member asked is integrated with P and 2P panels until the two agree to
TOLERANCE (1e-4) relative at every mass of a batch and in every channel (at
most MAX_PANELS); every member is then integrated with the 2P panels.
"""

import numpy as np

CHANNELS = ("gg", "qg", "qqbar", "qq")
NODES = 8
FIRST_PANELS = 8
MAX_PANELS = 1024
TOLERANCE = 1e-4
QUARKS = np.arange(1, 6) + 6        # d u s c b on the last axis of xfx
ANTIQUARKS = 6 - np.arange(1, 6)    # dbar .. bbar
GLUON = 6
MASSES_PER_BATCH = 8


def channel_product(channel, f1, f2):
    """The channel's sum of products of x*f at x1 (f1) and x2 (f2), arrays with
    the 13 flavours on the last axis."""
    if channel == "gg":
        return f1[..., GLUON] * f2[..., GLUON]
    q1, q2 = f1[..., QUARKS], f2[..., QUARKS]
    a1, a2 = f1[..., ANTIQUARKS], f2[..., ANTIQUARKS]
    if channel == "qg":
        return (q1 + a1).sum(-1) * f2[..., GLUON] + f1[..., GLUON] * (q2 + a2).sum(-1)
    if channel == "qqbar":
        return (q1 * a2 + a1 * q2).sum(-1)
    if channel == "qq":
        return q1.sum(-1) * q2.sum(-1) + a1.sum(-1) * a2.sum(-1)
    raise ValueError(f"unknown channel {channel!r}: one of {', '.join(CHANNELS)}")


def _rule(panels):
    """Nodes and weights of the composite rule on [0, 1]."""
    t, w = np.polynomial.legendre.leggauss(NODES)
    left = np.arange(panels)[:, None] / panels
    return (left + 0.5 * (t[None, :] + 1.0) / panels).ravel(), np.tile(0.5 * w / panels, panels)


def _integrals(s, M, root_tau, Y, members, panels, channels, S):
    """{channel: (members, masses)} with the given number of panels."""
    u, w = _rule(panels)
    y = Y[:, None] * u[None, :]                                 # (masses, points)
    weight = Y[:, None] * w[None, :]
    x1, x2 = root_tau[:, None] * np.exp(y), root_tau[:, None] * np.exp(-y)
    Q = np.broadcast_to(M[:, None], y.shape)
    f1 = s.xfx_members(x1, Q, members)                          # (members, masses, points, 13)
    f2 = s.xfx_members(x2, Q, members)
    tau = (root_tau * root_tau)[:, None]
    # f_i(x1) f_j(x2) = x1 f_i(x1) x2 f_j(x2) / tau, twice the half-range integral
    return {c: 2.0 * np.sum(weight * (channel_product(c, f1, f2) / tau), axis=-1) / S
            for c in channels}


def _converged(a, b):
    with np.errstate(divide="ignore", invalid="ignore"):
        return all(np.all(np.abs(a[c] - b[c]) <= TOLERANCE * np.abs(b[c])) for c in a)


def luminosities(s, masses, sqrt_s, channels=CHANNELS, *, members=None, panels=None,
                 progress=None):
    """{channel: array (members, len(masses))} of the Set s (default: all
    members) at the final-state masses (GeV) for the collider energy sqrt_s
    (GeV). panels: a fixed number of quadrature panels instead of the
    doubling to TOLERANCE."""
    masses = np.asarray(masses, dtype=float)
    members = np.arange(s.members) if members is None else np.asarray(members)
    xmin, xmax = s.x_range
    S = sqrt_s * sqrt_s
    out = {c: np.full((len(members), len(masses)), np.nan) for c in channels}
    for start in range(0, len(masses), MASSES_PER_BATCH):
        if progress is not None:
            progress.show(f"{s.name}: luminosity at mass {start + 1}/{len(masses)}")
        M = masses[start:start + MASSES_PER_BATCH]
        root_tau = M / sqrt_s
        Y = np.minimum(np.log(xmax / root_tau), np.log(root_tau / xmin))
        inside = Y > 0
        if not inside.any():
            continue
        M, root_tau, Y = M[inside], root_tau[inside], Y[inside]
        n = panels
        if n is None:
            n = FIRST_PANELS
            coarse = _integrals(s, M, root_tau, Y, members[:1], n, channels, S)
            while True:
                fine = _integrals(s, M, root_tau, Y, members[:1], 2 * n, channels, S)
                n *= 2
                if _converged(coarse, fine) or n >= MAX_PANELS:
                    break
                coarse = fine
        values = _integrals(s, M, root_tau, Y, members, n, channels, S)
        columns = np.arange(start, start + len(inside))[inside]
        for c in channels:
            out[c][:, columns] = values[c]
    if progress is not None:
        progress.clear()
    return out
