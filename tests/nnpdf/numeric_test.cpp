// The exported numeric routines: the bracket search, Neville in one and two
// variables (with the work-table layout of leading dimension 1000), and the
// spline coefficients of a grid column.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "kelvor/kelvor.h"
#include "kelvor/nnpdf.h"
#include "tests/nnpdf/nnpdf_sets.hpp"

namespace kelvor::nnpdftest {
namespace {

TEST(QxJisearch, GivesTheLargestNodeAtOrBelowThePoint) {
    std::vector<double> nodes{1.0, 2.0, 3.0, 4.0, 5.0};
    struct Case {
        double x;
        int k;
    };
    // A point below the first node gives 1 and one above the last gives n, not 0 or n + 1. A NaN
    // gives n here, whereas bracket_of in nnpdf_sets.cpp, whose comparison fails for a NaN, would
    // give 1.
    const Case cases[] = {{0.5, 1}, {1.0, 1}, {1.5, 1}, {2.0, 2}, {2.999, 2}, {4.99, 4},
                          {5.0, 5}, {7.0, 5}, {-INFINITY, 1}, {INFINITY, 5},
                          {std::numeric_limits<double>::quiet_NaN(), 5}};
    std::int32_t n = 5;
    for (const Case& c : cases) {
        double x = c.x;
        EXPECT_EQ(qx_jisearch(&n, nodes.data(), &x), c.k) << "x = " << c.x;
    }
    std::int32_t one = 1;
    double x = 0.0;
    EXPECT_EQ(qx_jisearch(&one, nodes.data(), &x), 1);
}

double cubic(double t) { return 1.0 - 2.0 * t + 0.5 * t * t + 0.25 * t * t * t; }
double quadratic(double t) { return 3.0 + t - 0.7 * t * t; }

TEST(QxPolint, ReproducesAPolynomialOfItsDegree) {
    // Four nodes, unevenly spaced, fix a cubic uniquely, so interpolation between them and
    // extrapolation to -3 and 4 must both return the polynomial up to rounding.
    std::vector<double> xa{-1.0, 0.5, 1.0, 2.5};
    std::vector<double> cy, qy;
    for (double t : xa) {
        cy.push_back(cubic(t));
        qy.push_back(quadratic(t));
    }
    std::int32_t n = 4;
    for (double t : {-3.0, -1.0, 0.0, 0.7, 1.0, 2.0, 2.5, 4.0}) {
        double x = t, y = 0, dy = 0;
        qx_polint(xa.data(), cy.data(), &n, &x, &y, &dy);
        EXPECT_NEAR(y, cubic(t), 1e-13 * (1 + std::fabs(cubic(t)))) << t;
        qx_polint(xa.data(), qy.data(), &n, &x, &y, &dy);
        EXPECT_NEAR(y, quadratic(t), 1e-13 * (1 + std::fabs(quadratic(t)))) << t;
        // the cubic term of a quadratic is zero: the last correction vanishes
        EXPECT_NEAR(dy, 0.0, 1e-12) << t;
    }
    // at a node the node's value, exactly
    double x = 0.5, y = 0, dy = 0;
    qx_polint(xa.data(), cy.data(), &n, &x, &y, &dy);
    EXPECT_EQ(y, cy[1]);
    // the last correction of a cubic is its cubic term's share
    x = 4.0;
    qx_polint(xa.data(), cy.data(), &n, &x, &y, &dy);
    // Leaving out one node costs 0.25 times the product of the distances to the other three. At x
    // = 4 the smallest such product belongs to 0.5, 1 and 2.5: 0.25 * 3.5 * 3 * 1.5 is about 3.94,
    // so the bound of 1 holds whichever node comes in last.
    EXPECT_GT(std::fabs(dy), 1.0);
}

TEST(QxPolintDeathTest, EqualAbscissaeStop) {
    std::vector<double> xa{1.0, 2.0, 2.0, 3.0}, ya{1.0, 2.0, 3.0, 4.0};
    std::int32_t n = 4;
    double x = 1.5, y, dy;
    KELVOR_EXPECT_STOP(qx_polint(xa.data(), ya.data(), &n, &x, &y, &dy), "^ failure in polint\n$");
}

TEST(QxPolintDeathTest, RefusesCountsOutsideItsWorkArrays) {
    std::vector<double> xa(1001, 1.0), ya(1001, 1.0);
    double x = 1.5, y, dy;
    for (std::int32_t n : {0, -3, 1001}) {
        SCOPED_TRACE(n);
        KELVOR_EXPECT_STOP(qx_polint(xa.data(), ya.data(), &n, &x, &y, &dy),
                           "qx_polint: n = " + std::to_string(n) + " is outside 1..1000");
    }
    std::int32_t m = 4, big = 1001;
    // The table passed here has 1001 entries, far fewer than 1001 columns of 1000 would take, so
    // the count has to be refused before the table is read.
    KELVOR_EXPECT_STOP(qx_polin2(xa.data(), xa.data(), ya.data(), &m, &big, &x, &x, &y, &dy),
                       "qx_polin2: n = 1001 is outside 1..1000");
    KELVOR_EXPECT_STOP(qx_polin2(xa.data(), xa.data(), ya.data(), &big, &m, &x, &x, &y, &dy),
                       "qx_polin2: m = 1001 is outside 1..1000");
}

// A function of degree 3 in a and 2 in b.
double surface(double a, double b) {
    return (1.0 + a + 0.3 * a * a + 0.1 * a * a * a) * (2.0 - b + 0.2 * b * b);
}

TEST(QxPolin2, AddressesItsTableWithLeadingDimension1000) {
    std::vector<double> x1a{0.0, 1.0, 2.0, 3.5}, x2a{-1.0, 0.5, 2.0};
    // every entry the routine must not read is NaN
    std::vector<double> table(1000 * 3, std::numeric_limits<double>::quiet_NaN());
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 3; ++k)
            table[static_cast<std::size_t>(j + 1000 * k)] =
                surface(x1a[static_cast<std::size_t>(j)], x2a[static_cast<std::size_t>(k)]);
    std::int32_t m = 4, n = 3;
    for (double a : {-0.5, 0.0, 1.7, 3.5, 4.0})
        for (double b : {-1.0, 0.3, 2.0, 2.5}) {
            double x1 = a, x2 = b, y = 0, dy = 0;
            qx_polin2(x1a.data(), x2a.data(), table.data(), &m, &n, &x1, &x2, &y, &dy);
            EXPECT_NEAR(y, surface(a, b), 1e-12 * (1 + std::fabs(surface(a, b)))) << a << " " << b;
        }
}

// A set whose values are a cubic in x at every Q^2 node and flavour, on 60
// nodes even in x, for the spline.
double column_cubic(int m, int j, int p, double x) {
    // The indices move different coefficients: j the linear one, m the quadratic, p the constant
    // and the cubic. Coefficients taken from a wrong node, member or flavour therefore show up.
    const double a = 1.0 + 0.1 * p, b = -0.5 + 0.01 * j, c = 0.3 + 0.1 * m, d = 0.2 - 0.01 * p;
    return a + b * x + c * x * x + d * x * x * x;
}

Section spline_section() {
    Section s;
    s.kind = Kind::nnpdf10;
    s.nmem = 2;
    s.nrep = 2;
    for (int i = 0; i < 60; ++i) s.x.push_back(0.01 + 0.99 * i / 59.0);
    s.q2 = standard_q2();
    s.value = [x = s.x](int m, int i, int j, int p) {
        return column_cubic(m, j, p, x[static_cast<std::size_t>(i)]);
    };
    return s;
}

TEST(QxJspline, GivesTheCoefficientsOfACubicExactly) {
    testing::TempDir dir;
    const Section s = spline_section();
    load(2, write_section(dir, "spline.QXgrid", s));
    xf(2, 0.5, 10.0);  // makes slot 2 current

    const std::size_t table = 60 * 50 * 13;
    const double unset = -777.0;
    std::vector<double> b(table, unset), c(table, unset), d(table, unset);
    std::int32_t ifl = -2, iq = 7, ientry = 101 + 2;  // slot 2, member 2
    qx_jspline(b.data(), c.data(), d.data(), &ifl, &iq, &ientry);

    const int p = ifl + 6, j = iq - 1;
    // A flavour takes 60 * 50 = 3000 entries and a Q^2 node 60 of them, so iq = 7 and ifl = -2
    // start the column at 360 + 12000 = 12360.
    const std::size_t column = static_cast<std::size_t>(60 * (iq - 1) + 3000 * (ifl + 6));
    // With j = 6, p = 4 and member 2 these are -0.44, 0.5 and 0.16.
    const double c1 = -0.5 + 0.01 * j, c2 = 0.3 + 0.1 * 2, c3 = 0.2 - 0.01 * p;
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const double x = s.x[static_cast<std::size_t>(i)];
        const std::size_t at = column + static_cast<std::size_t>(i);
        // The cubic is expanded about each node, so b, c and d are its first derivative, half the
        // second and a sixth of the third at x. The tolerances widen because each further
        // derivative divides rounding errors once more by the node spacing, about 0.017.
        EXPECT_NEAR(b[at], c1 + 2 * c2 * x + 3 * c3 * x * x, 1e-9);
        EXPECT_NEAR(c[at], c2 + 3 * c3 * x, 1e-8);
        EXPECT_NEAR(d[at], c3, 1e-7);
    }
    // No interval starts at the last node, so it repeats the cubic coefficient of the node before.
    EXPECT_EQ(d[column + 59], d[column + 58]);
    // nothing outside the column is written
    std::size_t written = 0;
    // A place adds one for each of the three arrays changed there, so a total of 180 also shows
    // that the column was filled in all three.
    for (std::size_t k = 0; k < table; ++k) written += (b[k] != unset) + (c[k] != unset) + (d[k] != unset);
    EXPECT_EQ(written, 3u * 60u);
}

TEST(QxJsplineDeathTest, RefusesWhatItCannotAddress) {
    testing::TempDir dir;
    load(1, write_section(dir, "spline.QXgrid", spline_section()));
    xf(1, 0.5, 10.0);
    std::vector<double> b(60 * 50 * 13), c(b.size()), d(b.size());
    struct Case {
        std::int32_t ifl, iq, ientry;
        const char* message;
    };
    // Each case spoils one argument and keeps the other two valid. The set has members 0 to 2, so
    // entry 3 is the first one past them.
    const Case cases[] = {
        {7, 1, 0, "qx_jspline: flavour 7 is outside -6..6"},
        {-7, 1, 0, "qx_jspline: flavour -7 is outside -6..6"},
        {0, 0, 0, "qx_jspline: Q2 node 0 is outside 1..50"},
        {0, 51, 0, "qx_jspline: Q2 node 51 is outside 1..50"},
        {0, 1, 3, "qx_jspline: pool entry 3 holds no member of slot 1"},
        {0, 1, -1, "qx_jspline: pool entry -1 holds no member of slot 1"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.message);
        std::int32_t ifl = k.ifl, iq = k.iq, ientry = k.ientry;
        KELVOR_EXPECT_STOP(qx_jspline(b.data(), c.data(), d.data(), &ifl, &iq, &ientry), k.message);
    }
}

}  // namespace
}  // namespace kelvor::nnpdftest
