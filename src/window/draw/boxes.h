// Box styles, bevelled frames and transport icons; the mouse sample and the
// rectangle test every click handler uses; the button panel at the bottom of
// the window, the status line, the banner and the layout frames.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/status.h"
#include "core/base/vec3f.h"

// Sampled mouse position in OverlayUnits; all hit tests use this copy.
extern int32_t sampledMouseX;
extern int32_t sampledMouseY;

void SampleMouse();
// 1 when x0 < mouse x < x1 and y0 < mouse y < y1 (strict), else 0.
int MouseInRect(float x0, float y0, float x1, float y1);

// Boxes: p0 lower-left, p1 upper-right; z ignored, truncated when drawn.
void DrawRaisedBox(const Vec3f& p0, const Vec3f& p1);
void DrawRaisedLitBox(const Vec3f& p0, const Vec3f& p1);
void DrawSunkenBox(const Vec3f& p0, const Vec3f& p1);
void DrawSunkenLitBox(const Vec3f& p0, const Vec3f& p1);
void DrawFrame(const Vec3f& p0, const Vec3f& p1);        // bevelled border
void DrawFilledFrame(const Vec3f& p0, const Vec3f& p1);  // grey fill + border

// Icons, given the rectangle of a button shrunk by 10 units on every side.
void DrawLeftTriangle(const Vec3f& p0, const Vec3f& p1, int pressed);
void DrawRightTriangle(const Vec3f& p0, const Vec3f& p1, int pressed);
void DrawDisc(const Vec3f& p0, const Vec3f& p1, int pressed);

enum { ButtonLabelSize = 260 };

struct ButtonRecord {
    int32_t x, y;          // lower-left corner, OverlayUnits
    int32_t state;         // 0 raised, 1 sunken, other: not drawn
    int32_t width, height;
    int32_t flag;          // 1 for the number boxes and the knob
    char label[ButtonLabelSize];
};

// Indexes of the button records.
enum {
    PanelBody = 0,
    PanelTrack = 1,
    PanelTest = 2,
    PanelRecord = 3,
    PanelPlayBackward = 4,
    PanelStop = 6,
    PanelPlayForward = 7,
    PanelNumberBacking = 8,
    PanelStartBox = 9,
    PanelEndBox = 10,
    PanelKnob = 12,
    PanelRecordCount = 13,
};

struct ButtonPanelState {
    int32_t x, y, width, height;   // frame; start-up: 0, 0, 1280, 49
    ButtonRecord records[PanelRecordCount];
};
extern ButtonPanelState ButtonPanel;

// Places and labels the 13 records from the frame, the frame numbers and the lamps.
void LayoutButtonPanel();
// Draws the panel into the current buffer.
void DrawButtonPanel();

// Draws the panel into both buffers, laid out afresh (the lamps, the range).
void RedrawButtonPanelBothBuffers();

// ---- The status line. Each painting keeps its text as the status text
// (core/base/status.h) and clears statusStale.

// The status box: from the right edge of button 8 to x 1275, button 8's height.
void StatusBoxRect(int* x0, int* y0, int* x1, int* y1);
// Draws the status line with the text (yellow) into the current buffer.
void PaintStatusLine(const char* text);
// Paints the status line into both buffers (black text).
void PaintStatusNow(const char* text);
// The window's messages: the text is kept and shown at once, ShowStatusNow
// into both buffers (PaintStatusNow), ShowStatus into the current buffer
// (PaintStatusLine). While no window is open the text is only kept.
void ShowStatusNow(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ShowStatus(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows the text that a layer below the window set (SetStatus) as
// ShowStatusNow does, unless it has been painted since.
void ShowStaleStatus();

// The lines the status line showed at once (PaintStatusNow), the newest at
// (count - 1) % StatusLogLines: what a command said along the way.
enum { StatusLogLines = 64 };
struct StatusLogState {
    char lines[StatusLogLines][StatusTextSize];
    int32_t count;
};
extern StatusLogState StatusLog;

// A text that names the file path, made to fit the status line (255
// characters and the width of the box): the middle of the path's folder
// gives way ("/home/ann/pro...ds/x.lwo"), so that the file's own name and the
// reason after it stay whole. ShowStatusNaming shows it with ShowStatusNow.
std::string StatusTextNaming(const char* text, const char* path);
void ShowStatusNaming(const char* text, const char* path);

void DrawBanner();
void DrawLayoutFrames(int filled);
