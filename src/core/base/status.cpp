#include "core/base/status.h"

#include <cstdarg>
#include <cstdio>

char statusText[StatusTextSize];
int32_t statusStale = 0;

void ResetStatus()
{
    statusText[0] = 0;
    statusStale = 0;
}

void SetStatus(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf cuts at the buffer size, so no text can overflow the line.
    vsnprintf(statusText, sizeof statusText, format, args);
    va_end(args);
    statusStale = 1;
}
