/* The C interface from C: loads the set named on the command line into slot 2,
 * selects member 1 and checks that densities and alpha_s come back finite and
 * that the blocks are visible under their C names. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "kelvor/kelvor.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int32_t slot = 2, member = 1, n = -1;
    initpdfsetbynamem(&slot, argv[1], strlen(argv[1]));
    initpdfm(&slot, &member);
    numberpdfm(&slot, &n);
    double x = 0.01, Q = 10.0, f[13];
    evolvepdfm(&slot, &x, &Q, f);
    double as = alphaspdfm(&slot, &Q);
    for (int k = 0; k < 13; ++k)
        if (!isfinite(f[k])) return 1;
    if (!(as > 0.05 && as < 0.5)) return 1;
    if (NAME.nmem[1] != n || KELVOR.values[0] != 0) return 1;
    if (memcmp(KELVORC.directory, "pdfsets ", 8) != 0) return 1;
    printf("nmem %d  x*g %.6e  alpha_s %.6f\n", n, f[6], as);
    return 0;
}
