/* libkelvor: where the library's messages go (C99, C++11 and later). */
#ifndef KELVOR_OUTPUT_H
#define KELVOR_OUTPUT_H

#include "kelvor/export.h"
KELVOR_EXPORT_BEGIN

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every message line the library prints (its warnings, and the messages of
 * stops that end the process) goes to sink from now on; NULL: standard
 * output, the default. A line is written whole by one call, whichever thread
 * writes it. Set it before other threads call the library. */
void kelvor_set_output(FILE *sink);

#ifdef __cplusplus
}
#endif

KELVOR_EXPORT_END

#endif /* KELVOR_OUTPUT_H */
