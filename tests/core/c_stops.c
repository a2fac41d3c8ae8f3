/* Stops that come back to a C program through its stop handler (kelvor/stop.h),
 * which records and returns, or longjmps back to the program: a failed first
 * load and calls on the empty slot return; a set then loads and evaluates; a
 * member out of range and a damaged file leave it as it was; the stop's line
 * comes first in the message and only the warnings before it are printed.
 *
 * usage: c_stops H1SET NNPDFSET (exit status 0 if everything held) */
#include <math.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kelvor/kelvor.h"
#include "kelvor/stop.h"

static int calls;
static int last_status;
static char last_message[2048];
static int jumping;
static jmp_buf back;

static void on_stop(int status, const char* message) {
    ++calls;
    last_status = status;
    snprintf(last_message, sizeof last_message, "%s", message);
    if (jumping) longjmp(back, 1);
}

static int failures;

static void check(int ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "c_stops: %s (handler calls %d, last message '%s')\n", what, calls,
            last_message);
    ++failures;
}

static int starts_with(const char* s, const char* prefix) {
    return strncmp(s, prefix, strlen(prefix)) == 0;
}

static void load(int32_t slot, const char* path) { initpdfsetbynamem(&slot, path, strlen(path)); }

static int same(const double* a, const double* b) { return memcmp(a, b, 13 * sizeof *a) == 0; }

/* evolvepdfm with standard output going into out (size n). */
static void evolve_capturing(int32_t slot, double x, double Q, double* f, char* out, size_t n) {
    FILE* tmp = tmpfile();
    fflush(stdout);
    const int saved = dup(1);
    dup2(fileno(tmp), 1);
    evolvepdfm(&slot, &x, &Q, f);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    rewind(tmp);
    const size_t got = fread(out, 1, n - 1, tmp);
    out[got] = '\0';
    fclose(tmp);
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    check(kelvor_set_stop_handler(on_stop) == NULL, "a handler was set before");

    /* A first load that fails, and calls on the slot it left empty. */
    load(1, "./no-such.set");
    check(calls == 1 && last_status == 1 &&
              starts_with(last_message, "kelvor: cannot open set file ./no-such.set"),
          "a failed load returns to the caller");
    int32_t one = 1, two = 2;
    double x = 0.01, Q = 10.0, f[13], g[13];
    evolvepdfm(&one, &x, &Q, f);
    check(calls == 2 && strcmp(last_message, "kelvor: evolvepdfm: slot 1 holds no set") == 0,
          "evolvepdfm on the empty slot");
    check(isnan(alphaspdfm(&one, &Q)) && calls == 3, "alphaspdfm of a stopped call is NaN");

    /* The program goes on: a set loads and evaluates. */
    load(1, argv[1]);
    evolvepdfm(&one, &x, &Q, f);
    check(calls == 3 && isfinite(f[6]) && f[6] > 0, "the load after the failed one");

    /* longjmp out of the handler: the library is as it was and goes on. */
    jumping = 1;
    if (setjmp(back) == 0) {
        int32_t member = 99;
        initpdfm(&one, &member);
        check(0, "initpdfm returned past the handler's longjmp");
    }
    check(calls == 4 && strcmp(last_message, "kelvor: initpdfm: member 99 is outside 0..2 of set "
                                             "h1 in slot 1") == 0,
          "a member out of range");
    if (setjmp(back) == 0) {
        load(1, "/dev/null");
        check(0, "the load of /dev/null returned past the handler's longjmp");
    }
    jumping = 0;
    check(calls == 5 && strstr(last_message, "/dev/null") != NULL, "a file that is no set");
    evolvepdfm(&one, &x, &Q, g);
    check(calls == 5 && same(f, g), "slot 1 after the stops");

    /* NNPDF far outside: warnings printed, the stop's line the message's first. */
    load(2, argv[2]);
    char printed[4096];
    evolve_capturing(two, 1e20, 10.0, g, printed, sizeof printed);
    check(calls == 6 && starts_with(last_message,
                                    "failure in polint\nPARTON INTERPOLATION: X OUT OF RANGE -- STOP\nX= "),
          "the stop's line first");
    check(starts_with(printed, "  PARTON INTERPOLATION: X OUT OF RANGE -- STOP\n X= ") &&
              strstr(printed, "polint") == NULL,
          "only the warnings printed");

    check(kelvor_set_stop_handler(NULL) == on_stop, "the handler set");
    if (failures) return 1;
    printf("c stops: ok\n");
    return 0;
}
