// The polynomial through n (1..4) points (xa, ya) at x by Neville's scheme,
// the core's service behind ctqxpolint4.
//
// What depends on the abscissae and x alone (the start node, the distances,
// the denominators and the path of corrections through the tableau) is worked
// out once in a plan; each ordinate set then costs its tableau updates, done
// in the same operations and order as for a single set, so a plan over many
// columns gives each column bit for bit the single call's value.
#pragma once

#include <cmath>
#include <limits>

namespace kelvor::core {

struct NevillePlan {
    int n = 0;        // points; 0: no polynomial (a bad n, coincident abscissae)
    int start = 0;    // the node nearest x (the first of equals), whose value starts the sum
    double h[4] = {};       // xa[i] - x
    double den[3][3] = {};  // step m (1..3), row i: h[i] - h[i + m]
    bool from_c[3] = {};    // the correction of step m is c[at] (else d[at])
    int at[3] = {};
};

inline NevillePlan neville_plan(const double* xa, int n, double x) {
    NevillePlan p;
    if (n < 1 || n > 4) return p;
    double nearest = std::fabs(x - xa[0]);
    for (int i = 0; i < n; ++i) {
        p.h[i] = xa[i] - x;
        const double dist = std::fabs(x - xa[i]);
        if (dist < nearest) {
            p.start = i;
            nearest = dist;
        }
    }
    // ns counts as in the 1-based statement of the scheme: the tableau entry
    // below the path is c[ns + 1], the one above d[ns].
    int ns = p.start;
    for (int m = 1; m < n; ++m) {
        for (int i = 0; i < n - m; ++i) {
            p.den[m - 1][i] = p.h[i] - p.h[i + m];
            if (p.den[m - 1][i] == 0.0) return NevillePlan{};  // two equal abscissae
        }
        if (2 * ns < n - m) {
            p.from_c[m - 1] = true;
            p.at[m - 1] = ns;
        } else {
            p.at[m - 1] = ns - 1;
            --ns;
        }
    }
    p.n = n;
    return p;
}

// The value for the ordinates ya[0..n-1]; T is a double or a vector of
// doubles (each lane computed as a double is). *dy, if given, takes the last
// correction.
template <class T>
inline T neville_value(const NevillePlan& p, const T* ya, T* dy = nullptr) {
    if (p.n == 0) {
        const T none = T{} + std::numeric_limits<double>::quiet_NaN();
        if (dy) *dy = none;
        return none;
    }
    T c[4], d[4];
    for (int i = 0; i < p.n; ++i) c[i] = d[i] = ya[i];
    T y = ya[p.start];
    T last{};
    for (int m = 1; m < p.n; ++m) {
        for (int i = 0; i < p.n - m; ++i) {
            const T w = (c[i + 1] - d[i]) / p.den[m - 1][i];
            d[i] = p.h[i + m] * w;
            c[i] = p.h[i] * w;
        }
        last = p.from_c[m - 1] ? c[p.at[m - 1]] : d[p.at[m - 1]];
        y += last;
    }
    if (dy) *dy = last;
    return y;
}

struct PolyValue {
    double y, dy;
};
inline PolyValue neville4(const double* xa, const double* ya, int n, double x) {
    const NevillePlan p = neville_plan(xa, n, x);
    PolyValue v;
    v.y = neville_value(p, ya, &v.dy);
    return v;
}

}  // namespace kelvor::core
