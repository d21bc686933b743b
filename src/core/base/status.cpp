#include "core/base/status.h"

#include <cstdarg>
#include <cstdio>

char statusText[StatusTextSize];
void (*statusPainter)(const char* text) = nullptr;
void (*statusLinePainter)(const char* text) = nullptr;
int statusQuiet = 0;

static void FormatStatus(const char* format, va_list args)
{
    // vsnprintf cuts at the buffer size, so no text can overflow the line.
    vsnprintf(statusText, sizeof statusText, format, args);
}

void ShowStatus(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatStatus(format, args);
    va_end(args);
    if (statusLinePainter)
        statusLinePainter(statusText);
}

void ShowStatusNow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatStatus(format, args);
    va_end(args);
    if (statusPainter)
        statusPainter(statusText);
    else if (!statusQuiet)
        fprintf(stderr, "%s\n", statusText);
}
