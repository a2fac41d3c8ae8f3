#!/usr/bin/python3
"""Golden values of the MRST bicubic routines (bcub1, bcub2), evaluated
independently of the library: the weight matrix by exact inversion of the
corner system in fractions, the derivatives, coefficients and evaluation
written out from the algorithm's description, in Python's doubles.

Prints the lattice and the C++ table of golden_test.cpp's cases:
    /usr/bin/python3 tests/mrst/golden_values.py
"""
from fractions import Fraction
import math

# ---- the weight matrix: the inverse of the map from the 16 coefficients
# c(k, l) of p(t, u) = sum c(k, l) t^(k-1) u^(l-1) to the corner quantities
# (p; dp/dt; dp/du; d2p/dtdu) over the corners (0,0), (1,0), (1,1), (0,1).
corners = [(0, 0), (1, 0), (1, 1), (0, 1)]


def corner_row(kind, t, u):
    row = []
    for k in range(4):
        for l in range(4):
            def term(a, b, da, db):
                # d^da/dt^da d^db/du^db of t^a u^b at (t, u)
                if a < da or b < db:
                    return Fraction(0)
                ca = math.perm(a, da)
                cb = math.perm(b, db)
                return Fraction(ca * cb) * Fraction(t) ** (a - da) * Fraction(u) ** (b - db)
            da, db = [(0, 0), (1, 0), (0, 1), (1, 1)][kind]
            row.append(term(k, l, da, db))
    return row


system = [corner_row(kind, t, u) for kind in range(4) for (t, u) in corners]


def inverse(m):
    n = len(m)
    a = [row[:] + [Fraction(int(i == j)) for j in range(n)] for i, row in enumerate(m)]
    for c in range(n):
        p = next(r for r in range(c, n) if a[r][c] != 0)
        a[c], a[p] = a[p], a[c]
        pivot = a[c][c]
        a[c] = [v / pivot for v in a[c]]
        for r in range(n):
            if r != c and a[r][c] != 0:
                f = a[r][c]
                a[r] = [v - f * w for v, w in zip(a[r], a[c])]
    return [row[n:] for row in a]


iwt = inverse(system)
assert all(w.denominator == 1 for row in iwt for w in row)
iwt = [[int(w) for w in row] for row in iwt]

# ---- the lattice and its values
xx = [-9.0, -6.5, -4.0, -2.5, -1.0, 0.0]
qq = [0.2, 0.9, 1.7, 2.6, 3.5]
nx, nq = len(xx), len(qq)


# positive but for three nodes, so that each continuation takes both forms
negative = {(1, 1): -0.6, (2, 1): -0.2, (6, 5): -0.5}


def value(i, j):  # nodes from 1
    return negative.get((i, j), 1.0 + 0.25 * i + 0.15 * j - 0.04 * i * j)


f = {(i, j): value(i, j) for i in range(1, nx + 1) for j in range(1, nq + 1)}


def polderiv(x1, x2, x3, y1, y2, y3):
    return (x3 * x3 * (y1 - y2) - 2.0 * x2 * (x3 * (y1 - y2) + x1 * (y2 - y3)) + x2 * x2 * (y1 - y3)
            + x1 * x1 * (y2 - y3)) / ((x1 - x2) * (x1 - x3) * (x2 - x3))


def derivative(nodes, values, k):  # k from 1
    n = len(nodes)
    if k == 1:
        return (values[1] - values[0]) / (nodes[1] - nodes[0])
    if k == n:
        return (values[n - 1] - values[n - 2]) / (nodes[n - 1] - nodes[n - 2])
    return polderiv(nodes[k - 2], nodes[k - 1], nodes[k], values[k - 2], values[k - 1], values[k])


d1 = {(i, j): derivative(xx, [f[(a, j)] for a in range(1, nx + 1)], i) for i in range(1, nx + 1)
      for j in range(1, nq + 1)}
d2 = {(i, j): derivative(qq, [f[(i, b)] for b in range(1, nq + 1)], j) for i in range(1, nx + 1)
      for j in range(1, nq + 1)}
d12 = {(i, j): derivative(xx, [d2[(a, j)] for a in range(1, nx + 1)], i) for i in range(1, nx + 1)
       for j in range(1, nq + 1)}

cells = {}
for i in range(1, nx):
    for j in range(1, nq):
        dx, dq = xx[i] - xx[i - 1], qq[j] - qq[j - 1]
        cs = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
        v = ([f[c] for c in cs] + [d1[c] * dx for c in cs] + [d2[c] * dq for c in cs]
             + [d12[c] * dx * dq for c in cs])
        coefficients = []
        for r in range(16):
            s = 0.0
            for w, inp in zip(iwt[r], v):
                s += float(w) * inp
            coefficients.append(s)
        cells[(i, j)] = coefficients  # r = 4 (k - 1) + (l - 1)


def locx(nodes, x):
    n = len(nodes)
    if x == nodes[0]:
        return 1
    if x == nodes[n - 1]:
        return n - 1
    lo, hi = 0, n + 1
    while hi - lo > 1:
        mid = (lo + hi) // 2
        if x >= nodes[mid - 1]:
            lo = mid
        else:
            hi = mid
    return lo


def bcub3(x, q):
    ix, iq = locx(xx, x), locx(qq, q)
    t = (x - xx[ix - 1]) / (xx[ix] - xx[ix - 1])
    u = (q - qq[iq - 1]) / (qq[iq] - qq[iq - 1])
    c = cells[(ix, iq)]
    s = 0.0
    for k in range(4, 0, -1):
        ck = c[4 * (k - 1):4 * k]
        s = t * s + ((ck[3] * u + ck[2]) * u + ck[1]) * u + ck[0]
    return s


branches = []


def in_x(a, b, x):
    if a > 0 and b > 0:
        branches.append("log in x")
        return math.exp(math.log(a) + (math.log(b) - math.log(a)) * (x - xx[0]) / (xx[1] - xx[0]))
    branches.append("linear in x")
    return a + (b - a) * (x - xx[0]) / (xx[1] - xx[0])


def in_q(x, q):
    a, b = bcub3(x, qq[nq - 1]), bcub3(x, qq[nq - 2])
    if a > 0 and b > 0:
        branches.append("log in Q2")
        return math.exp(math.log(a) + (math.log(a) - math.log(b)) * (q - qq[nq - 1]) / (qq[nq - 1] - qq[nq - 2]))
    branches.append("linear in Q2")
    return a + (a - b) * (q - qq[nq - 1]) / (qq[nq - 1] - qq[nq - 2])


def bcub2(x, q):
    ix, iq = locx(xx, x), locx(qq, q)
    if iq == 0:
        branches.append("below the first Q2 node")
        return 0.0
    if 1 <= ix <= nx - 1 and 1 <= iq <= nq - 1:
        branches.append("inside")
        return bcub3(x, q)
    if ix == 0 and 1 <= iq <= nq - 1:
        return in_x(bcub3(xx[0], q), bcub3(xx[1], q), x)
    if 1 <= ix <= nx - 1 and iq == nq:
        return in_q(x, q)
    if ix == 0 and iq == nq:
        return in_x(in_q(xx[0], q), in_q(xx[1], q), x)
    branches.append("above the last x node")
    return 0.0


points = [(-3.3, 1.1), (-4.0, 1.7), (0.0, 3.5), (-9.0, 0.2), (-10.5, 3.0), (-12.0, 0.3), (-2.0, 4.4),
          (-0.1, 4.1), (-11.0, 4.8), (0.4, 2.0), (-3.0, 0.1)]
rows = []
for x, q in points:
    del branches[:]
    r = bcub2(x, q)
    rows.append((x, q, r, ", ".join(branches)))

print("nodes x", xx, "Q2", qq)
for x, q, r, why in rows:
    print("        {%s, %s, %s},  // %s" % (repr(x), repr(q), r.hex(), why))
