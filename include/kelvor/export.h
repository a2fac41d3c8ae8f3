/* What libkelvor exports: the declarations of its public headers, which
 * stand between KELVOR_EXPORT_BEGIN and KELVOR_EXPORT_END. The library is
 * built with everything else hidden. */
#ifndef KELVOR_EXPORT_H
#define KELVOR_EXPORT_H

#if defined(__GNUC__)
#define KELVOR_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define KELVOR_EXPORT_END _Pragma("GCC visibility pop")
#else
#define KELVOR_EXPORT_BEGIN
#define KELVOR_EXPORT_END
#endif

#endif /* KELVOR_EXPORT_H */
