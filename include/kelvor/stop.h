/* libkelvor: fatal stops that return to the caller (C99, C++11 and later).
 *
 * A fatal stop (a set file that cannot be opened or read, a slot or member out
 * of range, a point a family refuses) ends the process by default: the
 * library prints the message and exits with status 1 (the NNPDF interpolation
 * window guard: -10, seen as 246). A program that wants to go on sets a stop
 * handler. The C++ interface (kelvor.hpp) needs none: its calls throw
 * KELVOR::Error instead, whatever handler is set.
 *
 * Handlers are per thread: a stop calls the handler of the thread it happens
 * in, and a thread without one ends the process.
 */
#ifndef KELVOR_STOP_H
#define KELVOR_STOP_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#ifdef __cplusplus
extern "C" {
#endif

/* status: what the process would have exited with (1, or -10).
 * message: the stop's own line(s) first, then the lines the call printed
 * before it (warnings), each without its leading blanks, joined by '\n'.
 * The text stays valid until the thread's next stop; copy it to keep it. */
typedef void (*kelvor_stop_handler)(int status, const char* message);

/* Sets this thread's handler (NULL: stops end the process again) and returns
 * the one set before. */
kelvor_stop_handler kelvor_set_stop_handler(kelvor_stop_handler handler);

/* What a stop does with a handler set.
 *
 * In a call of the slot interface (kelvor.h: initpdfsetbynamem ...
 * setzepparm), of the numbered-set interface (numbered.h) or a batch call
 * (batch.h), the library first undoes the call: the slots hold the sets and
 * members they held before it (a failed load leaves the slot's previous set
 * in place and usable), and NAME, masses_ZEP, W50513 and the current and
 * default slots are as they were. Then it calls the handler, from the call
 * itself, with no work of the library in progress. The stop's message is not
 * printed (the handler may print it); warnings the call printed before the
 * stop were printed as usual. The handler may then
 *   - return: the call returns at once. alphaspdfm and alphaspdf return NaN;
 *     whatever else the call was to write (densities, counts) is not to be
 *     used. The library is ready for the next call.
 *   - longjmp to a setjmp of the program: nothing of the library needs to be
 *     undone or released, so this is as good as returning.
 *
 * A stop in a routine called on its own (the services, a family's operations
 * and numeric routines: mstwinitalphas, qx_polint, zep_dfint, ...) happens
 * with the routine's work half done and its message already printed. The
 * handler is called there; if it returns, the process ends with the status,
 * as without a handler. Do not longjmp out of it there. */

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_STOP_H */
