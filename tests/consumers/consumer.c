/* A C program of a user against the installed library, built in each C mode
 * (.ci/consumers.sh): it includes every C header, loads the set named on the
 * command line into slot 1 and a numbered set through the set index, and
 * prints what the C interface answers, one value a line, so that the outputs
 * of all modes and of the C++ program (consumer.cpp) can be compared. */
#include <kelvor/a02m.h>
#include <kelvor/abkm09.h>
#include <kelvor/batch.h>
#include <kelvor/cteq.h>
#include <kelvor/h1.h>
#include <kelvor/heragrid.h>
#include <kelvor/hkn.h>
#include <kelvor/kelvor.h>
#include <kelvor/mrst.h>
#include <kelvor/mstw.h>
#include <kelvor/nnpdf.h>
#include <kelvor/numbered.h>
#include <kelvor/param.h>
#include <kelvor/util.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    int32_t slot = 1, member = 0, n = 0;
    double x = 0.01, Q = 10.0, mz = 91.1876, f[13];
    double xs[2] = {0.01, 0.2}, qs[2] = {10.0, 100.0}, fs[26];
    char parm[20];
    double value[20] = {0};
    double upv, dnv, usea, dsea, str, chm, bot, top, glu;
    if (argc != 3) {
        fprintf(stderr, "usage: consumer SETNAME SETNUMBER\n");
        return 2;
    }
    initpdfsetbynamem(&slot, argv[1], strlen(argv[1]));
    initpdfm(&slot, &member);
    numberpdfm(&slot, &n);
    evolvepdfm(&slot, &x, &Q, f);
    printf("members %d\nx*g %.17g\nx*u %.17g\nalpha_s %.17g\n", (int)n, f[6], f[8],
           alphaspdfm(&slot, &mz));
    kelvor_evolve_points(&slot, 2, xs, qs, fs);
    printf("batch x*g %.17g %.17g\n", fs[6], fs[13 + 6]);

    memset(parm, ' ', sizeof parm);
    memcpy(parm, "DEFAULT", 7);
    value[0] = (double)atoi(argv[2]);
    pdfset(parm, value, sizeof parm);
    structm(&x, &Q, &upv, &dnv, &usea, &dsea, &str, &chm, &bot, &top, &glu);
    printf("numbered x*g %.17g\n", glu);
    return 0;
}
