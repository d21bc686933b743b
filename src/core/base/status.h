// The status line: one line of text that carries every progress and error
// message. The text itself lives here, without drawing, so that the loaders
// and writers can report from the command line as well as from the window.
#pragma once

enum { StatusTextSize = 256 };   // 255 characters and the NUL

extern char statusText[StatusTextSize];

// Set by the window once the status box can be drawn; until then (and in the
// command line) ShowStatusNow prints the text to stderr.
extern void (*statusPainter)(const char* text);

// Keeps the text (cut to 255 characters) and shows it at once.
void ShowStatusNow(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Set by the window: draws the status line into the current buffer only.
extern void (*statusLinePainter)(const char* text);
// Keeps the text for the next repaint of the status line; in the window it
// also draws the line into the current buffer (statusLinePainter).
void ShowStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
// When set, ShowStatusNow without a painter keeps quiet (tests, --quiet runs).
extern int statusQuiet;
