// The status line's text: one line that carries every progress and error
// message. The core only keeps it and marks it stale; the window paints it
// (window/draw/boxes.h) at once, between the steps of a long command, and at
// the end of every step. The command line prints its own lines.
#pragma once

#include <cstdint>

enum { StatusTextSize = 256 };   // 255 characters and the NUL

extern char statusText[StatusTextSize];
// 1 from SetStatus until the window has painted the text.
extern int32_t statusStale;

// Keeps the text (cut to 255 characters) for the window to show.
void SetStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Start: no text.
void ResetStatus();
