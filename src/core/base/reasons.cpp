/*
 * Writes a failure reason into the caller's buffer, cut to its size, or drops it.
 */
#include "core/base/reasons.h"

#include <cstdarg>
#include <cstdio>

void SayWhy(char* why, size_t whySize, const char* format, ...)
{
    if (!why || whySize == 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(why, whySize, format, args);
    va_end(args);
}
