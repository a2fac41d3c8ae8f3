/* The interpolation routines from C: a small lattice of values through bcub1,
 * then bcub3 and bcub2 at the nodes, inside, beyond the edges, and locx and
 * polderiv. Exits 0 when every check holds. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "kelvor/mrst.h"

#define NX 6
#define NQ 5

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    double xx[NX] = {-9.0, -7.0, -4.0, -2.5, -1.0, 0.0};
    double qq[NQ] = {0.0, 0.7, 1.5, 3.0, 6.0};
    /* The first dimension is 49 whatever nx is, so node (i, j) from zero sits at i + 49 * j even
       for this 6 x 5 lattice. */
    static double f[49 * 37];
    double* cc = calloc((size_t)31 * NX * NQ * 16, sizeof(double));
    if (!cc) return 2;
    for (int i = 0; i < NX; ++i)
        for (int j = 0; j < NQ; ++j) f[i + 49 * j] = exp(0.2 * xx[i]) * (2.0 + qq[j]);

    int32_t m = 4, nx = NX, nq = NQ;
    bcub1(&m, &nx, &nq, xx, qq, f, cc);

    double r = 0.0, x = xx[2], q = qq[1];
    bcub3(&m, &x, &q, &nx, &nq, xx, qq, cc, &r);
    /* Exact equality is fair here: an inner node is the lower corner of its cell, where the
       polynomial comes down to its constant coefficient. */
    check(r == f[2 + 49 * 1], "bcub3 gives the node value");
    bcub2(&m, &x, &q, &nx, &nq, xx, qq, cc, &r);
    check(r == f[2 + 49 * 1], "bcub2 gives the node value");

    x = -3.0;
    q = 2.0;
    bcub2(&m, &x, &q, &nx, &nq, xx, qq, cc, &r);
    check(fabs(r - exp(0.2 * x) * (2.0 + q)) < 1e-2, "bcub2 interpolates");
    q = -0.5;
    bcub2(&m, &x, &q, &nx, &nq, xx, qq, cc, &r);
    check(r == 0.0, "bcub2 is zero below the first Q^2 node");
    x = -12.0;
    q = 2.0;
    bcub2(&m, &x, &q, &nx, &nq, xx, qq, cc, &r);
    /* The function grows with x, so a continuation from the first two x nodes must fall under the
       edge value, exp(-1.8) * 4, and stay positive. */
    check(r > 0.0 && r < exp(0.2 * -9.0) * 4.0, "bcub2 continues below the first x node");

    int32_t n = NX;
    x = -4.0;
    /* Cells count from one: -4.0 is xx[2], the node that starts cell 3. */
    check(locx(xx, &n, &x) == 3, "locx on an inner node");
    x = 1.0;
    check(locx(xx, &n, &x) == NX, "locx above the table");

    double x1 = 0, x2 = 1, x3 = 3, y1 = 1, y2 = 2, y3 = 10; /* y = 1 + x^2 */
    /* The slope is taken at the middle point: 2 * x2 = 2 at x2 = 1. */
    check(fabs(polderiv(&x1, &x2, &x3, &y1, &y2, &y3) - 2.0) < 1e-14, "polderiv");

    free(cc);
    printf("%d failures\n", failures);
    return failures == 0 ? 0 : 1;
}
