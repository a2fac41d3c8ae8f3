/* A user's program against an installed libkelvor: loads the set named on
 * the command line, prints alpha_s at the Z mass, the gluon at one point and
 * the prefix the library finds for itself. */
#include <kelvor/kelvor.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    int32_t slot = 1, member = 0;
    initpdfsetbynamem(&slot, argv[1], strlen(argv[1]));
    initpdfm(&slot, &member);
    double x = 0.01, Q = 10.0, f[13], mz = 91.1876;
    evolvepdfm(&slot, &x, &Q, f);
    printf("alphas %.6f\ngluon %.6f\n", alphaspdfm(&slot, &mz), f[6]);
    return 0;
}
