// Boxes, frames and icons; the mouse sample; the button panel; the status
// line, the banner and the layout frames.
//
// [SECTION] Mouse sample
// [SECTION] Boxes and frames
// [SECTION] Icons
// [SECTION] Button panel
// [SECTION] Status line, banner, layout frames
#include "window/draw/boxes.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "core/base/status.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/version.h"
#include "window/platform/platform.h"

// ---------------------------------------------------------------------------
// [SECTION] Mouse sample

int32_t sampledMouseX;
// The mouse position is copied once, so that every hit test made after one sample agrees on where
// the mouse is.
int32_t sampledMouseY;

// Call before the hit tests, because MouseInRect reads only these copies and never the input
// table.
void SampleMouse()
{
    sampledMouseX = InputQuery(InputMouseX);
    sampledMouseY = InputQuery(InputMouseY);
}

// The comparisons are strict, so a point on an edge is outside: for a rectangle from 0 to 70, x =
// 69 is inside and x = 70 is not.
int MouseInRect(float x0, float y0, float x1, float y1)
{
    return x0 < sampledMouseX && sampledMouseX < x1 && y0 < sampledMouseY && sampledMouseY < y1;
}

// ---------------------------------------------------------------------------
// [SECTION] Boxes and frames

struct Rgb {
    uint8_t r, g, b;
};

// One fill colour and four edge colours, used in the order top, right, bottom, left.
struct BoxStyle {
    Rgb fill, top, right, bottom, left;
};

// Raised boxes have light top and left edges and a dark bottom edge, and sunken boxes turn this
// round. The lit variants differ from their plain ones only in the lighter fill.
static const BoxStyle raisedStyle = {{210, 210, 211}, {230, 230, 231}, {192, 192, 192}, {100, 100, 102}, {240, 240, 241}};
static const BoxStyle raisedLitStyle = {{240, 240, 241}, {230, 230, 231}, {192, 192, 192}, {100, 100, 102}, {240, 240, 241}};
static const BoxStyle sunkenStyle = {{230, 230, 231}, {100, 100, 102}, {192, 192, 192}, {230, 230, 231}, {128, 128, 129}};
static const BoxStyle sunkenLitStyle = {{240, 240, 241}, {100, 100, 102}, {192, 192, 192}, {230, 230, 231}, {128, 128, 129}};

static void SetRgb(const Rgb& c)
{
    SetColour(c.r, c.g, c.b);
}

// The box sits on its rectangle shrunk by one unit; its edges go round
// clockwise from the top-left corner.
static void DrawBox(const Vec3f& p0, const Vec3f& p1, const BoxStyle& style)
{
    // A rectangle from (10, 10) to (80, 80) is filled from (11, 11) to (79, 79). The edge at y1
    // takes the top colour.
    int x0 = (int)p0.x + 1, y0 = (int)p0.y + 1;
    int x1 = (int)p1.x - 1, y1 = (int)p1.y - 1;
    SetRgb(style.fill);
    FillRect(x0, y0, x1, y1);
    MoveTo(x0, y1);
    SetRgb(style.top);
    LineTo(x1, y1);
    SetRgb(style.right);
    LineTo(x1, y0);
    SetRgb(style.bottom);
    LineTo(x0, y0);
    SetRgb(style.left);
    LineTo(x0, y1);
}

void DrawRaisedBox(const Vec3f& p0, const Vec3f& p1) { DrawBox(p0, p1, raisedStyle); }
void DrawRaisedLitBox(const Vec3f& p0, const Vec3f& p1) { DrawBox(p0, p1, raisedLitStyle); }
void DrawSunkenBox(const Vec3f& p0, const Vec3f& p1) { DrawBox(p0, p1, sunkenStyle); }
void DrawSunkenLitBox(const Vec3f& p0, const Vec3f& p1) { DrawBox(p0, p1, sunkenLitStyle); }

// Four segments, the last one closing back at the start corner.
static void OutlineRect(int x0, int y0, int x1, int y1)
{
    MoveTo(x0, y0);
    LineTo(x1, y0);
    LineTo(x1, y1);
    LineTo(x0, y1);
    LineTo(x0, y0);
}

// Five outlines, each one unit further out: two light rings, one mid grey, then two dark ones. The
// frame reaches four units outside the rectangle, so a frame at x = 4 has its outer ring at x = 0.
void DrawFrame(const Vec3f& p0, const Vec3f& p1)
{
    static const Rgb ring[5] = {{180, 180, 185}, {180, 180, 185}, {150, 150, 155}, {105, 105, 110}, {105, 105, 110}};
    int x0 = (int)p0.x, y0 = (int)p0.y, x1 = (int)p1.x, y1 = (int)p1.y;
    for (int d = 0; d < 5; d++) {
        SetRgb(ring[d]);
        OutlineRect(x0 - d, y0 - d, x1 + d, y1 + d);
    }
}

// The grey fill goes first so that the rings are drawn over its edge.
void DrawFilledFrame(const Vec3f& p0, const Vec3f& p1)
{
    SetColour(192, 192, 192);
    FillRect((int)p0.x, (int)p0.y, (int)p1.x, (int)p1.y);
    DrawFrame(p0, p1);
}

// ---------------------------------------------------------------------------
// [SECTION] Icons

static const Rgb iconFillRaised = {210, 210, 211};
static const Rgb iconFillPressed = {192, 192, 192};

// One triangle with its vertical edge at xv and its apex at xa; outlines k = 0..2
// step outward by k.
static void DrawTriangleIcon(int xv, int xa, int y0, int y1, int pressed)
{
    // Integer division, so the apex rounds down when y0 + y1 is odd.
    int mid = (y0 + y1) / 2;
    SetRgb(pressed ? iconFillPressed : iconFillRaised);
    BeginPolygon();
        Vertex2i(xv, y0);
        Vertex2i(xv, y1);
        Vertex2i(xa, mid);
    EndPolygon();
    // Outline colours: vertical edge, upper slant, lower slant.
    static const Rgb raisedEdges[3] = {{230, 230, 231}, {255, 255, 255}, {128, 128, 129}};
    static const Rgb pressedEdges[3] = {{128, 128, 129}, {100, 100, 102}, {255, 255, 255}};
    const Rgb* edges = pressed ? pressedEdges : raisedEdges;
    // For DrawLeftTriangle xa < xv, so outward is 1: each pass moves the vertical edge right and
    // the apex left. Each pass k widens the outline by one unit on every side.
    int outward = xa < xv ? 1 : -1;   // the vertical edge moves away from the apex
    for (int k = 0; k < 3; k++) {
        int x = xv + outward * k;
        int apex = xa - outward * k;
        MoveTo(x, y0 - k);
        SetRgb(edges[0]);
        LineTo(x, y1 + k);
        SetRgb(edges[1]);
        LineTo(apex, mid);
        SetRgb(edges[2]);
        LineTo(x, y0 - k);
    }
}

// The vertical edge lies on the right and the apex on the left, so the icon points left. For a
// 70-wide button at x = 0, DrawIcon passes p0.x = 10 and p1.x = 60, giving an apex at x = 7 and an
// edge at x = 63.
void DrawLeftTriangle(const Vec3f& p0, const Vec3f& p1, int pressed)
{
    int x0 = (int)p0.x - 3, x1 = (int)p1.x + 3;
    int y0 = (int)p0.y + 3, y1 = (int)p1.y - 3;
    DrawTriangleIcon(x1, x0, y0, y1, pressed);
}

// The vertical edge is on the left and the apex on the right. Here both x ends move three units
// inward, where DrawLeftTriangle moves them outward.
void DrawRightTriangle(const Vec3f& p0, const Vec3f& p1, int pressed)
{
    int x0 = (int)p0.x + 3, x1 = (int)p1.x - 3;
    int y0 = (int)p0.y + 3, y1 = (int)p1.y - 3;
    DrawTriangleIcon(x0, x1, y0, y1, pressed);
}

// The radius comes from the vertical half-height, e.g. y0 = 13 and y1 = 57 give cy = 35 and r =
// 22. The angle loop runs from 0 up to 6.283 radians, one full turn.
void DrawDisc(const Vec3f& p0, const Vec3f& p1, int pressed)
{
    int x0 = (int)p0.x - 3, x1 = (int)p1.x + 3;
    int y0 = (int)p0.y + 3, y1 = (int)p1.y - 3;
    float cx = (x0 + x1) / 2.0f;
    float cy = (y0 + y1) / 2.0f;
    float r = y1 - cy;
    const float step = 0.20943333f;
    if (pressed)
        SetColour(255, 0, 0);
    else
        SetColour(200, 0, 0);
    BeginPolygon();
    for (float a = 0; a < 6.283f; a += step)
        glVertex2f(cx + r * cosf(a), cy + r * sinf(a));
    EndPolygon();
    // The rim is lit from above: bright at the top, dark at the bottom.
    for (int k = 0; k < 3; k++) {
        // Three rings at r, r + 1 and r + 2 give the rim its width.
        float rk = r + k;
        glBegin(GL_LINE_LOOP);
        for (float a = 0; a < 6.283f; a += step) {
            // At a = 0 the grey is 127; at the top of the turn sin a is 1 and the grey is 255; at
            // the bottom it is 0.
            GLubyte g = (GLubyte)(int)((sinf(a) + 1) / 2 * 255);
            glColor3ub(g, g, g);
            glVertex2f(cx + rk * cosf(a), cy + rk * sinf(a));
        }
        glEnd();
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Button panel

ButtonPanelState ButtonPanel = {0, 0, 1280, 49, {}};

static void PlaceRecord(int index, int x, int y, int width, int height, int state)
{
    ButtonRecord& b = ButtonPanel.records[index];
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    b.state = state;
}

static void SetLabel(int index, const char* text)
{
    snprintf(ButtonPanel.records[index].label, ButtonLabelSize, "%s", text);
}

// Every record first goes back to a 70 x 70 raised box with no label and no flag, so a record that
// is not placed below keeps these values. The transport buttons sit in a row on top of the panel
// (ry = fy + fh), 70 units apart. Each takes its state from the input table, so a key held in the
// on state draws its button sunken.
void LayoutButtonPanel()
{
    int fx = ButtonPanel.x, fy = ButtonPanel.y, fw = ButtonPanel.width, fh = ButtonPanel.height;
    int rx = fx, ry = fy + fh;
    for (ButtonRecord& b : ButtonPanel.records) {
        b.state = 0;
        b.flag = 0;
        b.width = 70;
        b.height = 70;
        b.label[0] = 0;
    }
    // Records 5 and 11 hold no button. Left at state 0 they would be drawn as
    // 70 x 70 raised boxes at the origin, over the A button's label.
    ButtonPanel.records[5].state = -1;
    ButtonPanel.records[11].state = -1;
    PlaceRecord(PanelBody, fx, fy, fw, fh, 0);
    PlaceRecord(PanelTrack, fx + 10, fy + 11, fw - 20, fh - 22, 1);
    PlaceRecord(PanelKnob, fx + 13, fy + 13, 50, fh - 26, 0);
    ButtonPanel.records[PanelKnob].flag = 1;

    PlaceRecord(PanelPlayBackward, rx, ry, 70, 70, InputTable[InputPlayBackward]);
    SetLabel(PanelPlayBackward, "A");
    PlaceRecord(PanelStop, rx + 70, ry, 70, 70, InputTable[InputStop]);
    SetLabel(PanelStop, "S");
    PlaceRecord(PanelPlayForward, rx + 140, ry, 70, 70, InputTable[InputPlayForward]);
    SetLabel(PanelPlayForward, "D");
    PlaceRecord(PanelRecord, rx + 210, ry, 70, 70, InputTable[InputRecordState]);
    SetLabel(PanelRecord, "X");
    PlaceRecord(PanelTest, rx + 280, ry, 70, 70, InputTable[InputTestState]);
    SetLabel(PanelTest, "TEST");

    const ButtonRecord& test = ButtonPanel.records[PanelTest];
    // The backing is placed to the right of TEST and is 120 wide. It starts at y = fh, which
    // matches ry while the panel's y is 0.
    PlaceRecord(PanelNumberBacking, test.x + test.width, fh, 120, 70, 0);

    char number[32];
    PlaceRecord(PanelStartBox, rx + 360, ry + 38, 70, 24, 0);
    ButtonPanel.records[PanelStartBox].flag = 1;
    // The frame numbers are padded to four digits, e.g. frame 5 shows as "0005". The end box sits
    // below the start box, inside the backing.
    snprintf(number, sizeof number, "%04d", FrameRange.startFrame);
    SetLabel(PanelStartBox, number);
    PlaceRecord(PanelEndBox, rx + 360, ry + 11, 70, 24, 0);
    ButtonPanel.records[PanelEndBox].flag = 1;
    snprintf(number, sizeof number, "%04d", FrameRange.endFrame);
    SetLabel(PanelEndBox, number);
}

// The panel is laid out first so the states come from the current input. It is then drawn once for
// each of the two buffers, with a swap after each.
void RedrawButtonPanelBothBuffers()
{
    LayoutButtonPanel();
    for (int i = 0; i < 2; i++) {
        ResetOverlay();
        DrawButtonPanel();
        SwapFrame();
    }
}

// The icon area is the button inset by 10 on each side. Only Stop, A, D and X get an icon; Stop
// shows a square that is sunken while pressed.
static void DrawIcon(int index, const ButtonRecord& b)
{
    Vec3f p0 = {(float)(b.x + 10), (float)(b.y + 10), 0};
    Vec3f p1 = {(float)(b.x + b.width - 10), (float)(b.y + b.height - 10), 0};
    int pressed = b.state == 1;
    switch (index) {
    case PanelStop:
        if (pressed)
            DrawSunkenBox(p0, p1);
        else
            DrawRaisedBox(p0, p1);
        break;
    case PanelPlayBackward: DrawLeftTriangle(p0, p1, pressed); break;
    case PanelPlayForward: DrawRightTriangle(p0, p1, pressed); break;
    case PanelRecord: DrawDisc(p0, p1, pressed); break;
    default: break;
    }
}

void DrawButtonPanel()
{
    // The current frame is pulled into the range before the knob and its label use it.
    if (FrameRange.currentFrame < FrameRange.startFrame)
        FrameRange.currentFrame = FrameRange.startFrame;
    if (FrameRange.currentFrame > FrameRange.endFrame)
        FrameRange.currentFrame = FrameRange.endFrame;

    ButtonRecord& track = ButtonPanel.records[PanelTrack];
    ButtonRecord& knob = ButtonPanel.records[PanelKnob];
    // With a one-frame range the knob stays at the track's left end (the
    // position formula would divide by zero).
    if (FrameRange.endFrame != FrameRange.startFrame)
        knob.x = (int)(track.x + (FrameRange.currentFrame - FrameRange.startFrame) * (track.width - knob.width - 3.0) /
                                     (FrameRange.endFrame - FrameRange.startFrame));
    else
        knob.x = track.x;

    Vec3f f0 = {(float)ButtonPanel.x, (float)ButtonPanel.y, 0};
    Vec3f f1 = {(float)(ButtonPanel.x + ButtonPanel.width), (float)(ButtonPanel.y + ButtonPanel.height), 0};
    DrawFilledFrame(f0, f1);
    // The knob label is padded to three digits, e.g. "007".
    snprintf(knob.label, ButtonLabelSize, "%03d", FrameRange.currentFrame);

    for (int i = 0; i < PanelRecordCount; i++) {
        const ButtonRecord& b = ButtonPanel.records[i];
        Vec3f p0 = {(float)b.x, (float)b.y, 0};
        Vec3f p1 = {(float)(b.x + b.width), (float)(b.y + b.height), 0};
        // State 1 draws a sunken box and state 0 a raised one. Any other state, such as the -1 of
        // the empty records, skips the record, label included. While scrubbing, the knob is drawn
        // sunken over its raised box.
        if (b.state == 1) {
            DrawSunkenBox(p0, p1);
        } else if (b.state == 0) {
            DrawRaisedBox(p0, p1);
            if (AppMode == ModeScrub && i == PanelKnob)
                DrawSunkenBox(p0, p1);
        } else {
            continue;
        }
        SetColour(50, 50, 55);
        SetTextPosition(b.x + 5, b.y + 7);
        DrawIcon(i, b);
        // The colour is set again because the icons leave their own colours behind.
        SetColour(50, 50, 55);
        DrawText(b.label);
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Status line, banner, layout frames

void StatusBoxRect(int* x0, int* y0, int* x1, int* y1)
{
    // The status box runs from the right edge of the number backing to x = 1275 and is as tall as
    // the backing. With the default layout that is x 470 to 1275 and y 49 to 119.
    const ButtonRecord& b = ButtonPanel.records[PanelNumberBacking];
    *x0 = b.x + b.width;
    *y0 = b.y;
    *x1 = 1275;
    *y1 = b.y + b.height;
}

static void DrawStatusBox(const char* text, int r, int g, int b)
{
    int x0, y0, x1, y1;
    StatusBoxRect(&x0, &y0, &x1, &y1);
    ResetOverlay();
    SetDither(1);
    SetColour(80, 80, 128);
    FillRect(x0, y0, x1, y1);
    SetColour(r, g, b);
    const int room = OverlayToPixelX(x1 - 8) - OverlayToPixelX(x0 + 12);
    const int pitch = TextCellHeight() * OverlayHeight / ClientHeight + 1;
    // One line is used when the text fits, and also when the box is too short for two lines; in
    // that case the text is drawn whole.
    if (PlatformTextWidth(text) <= room || 2 * pitch > y1 - y0) {
        SetTextPosition(x0 + 10, y0 + 14);
        DrawText(text);
        return;
    }
    // A long message takes two lines, broken after the last word that fits;
    // only what the second line cannot hold is cut.
    const std::string whole = text;
    size_t cut = 0;
    // cut ends at the last space whose text before it still fits the room.
    for (size_t i = whole.find(' '); i != std::string::npos; i = whole.find(' ', i + 1)) {
        if (TextWidth(whole.substr(0, i).c_str()) > room) break;
        cut = i;
    }
    // When no word boundary fits, the first line is cut three characters short of the start
    // TextStartThatFits gives.
    if (cut == 0) cut = TextStartThatFits(whole, room).size() - 3;
    const std::string first = whole.substr(0, cut);
    // The space at the cut is skipped so the second line does not begin with a blank. Only this
    // second line is trimmed to the room.
    const std::string second = TextStartThatFits(whole.substr(whole[cut] == ' ' ? cut + 1 : cut), room);
    // The two lines are centred in the box, with the first line one pitch above the second.
    const int bottom = y0 + (y1 - y0 - 2 * pitch) / 2 + 2;
    SetTextPosition(x0 + 10, bottom + pitch);
    DrawText(first.c_str());
    SetTextPosition(x0 + 10, bottom);
    DrawText(second.c_str());
}

StatusLogState StatusLog;

// Keeps the text as the status text; the same buffer may be passed in.
static void KeepStatusText(const char* text)
{
    // The copy is skipped when the text already is statusText, because snprintf must not read and
    // write the same buffer.
    if (text != statusText)
        snprintf(statusText, StatusTextSize, "%s", text);
    statusStale = 0;
}

// Yellow text, drawn into the back buffer only; it appears at the next swap.
void PaintStatusLine(const char* text)
{
    DrawStatusBox(text, 255, 255, 0);
    KeepStatusText(text);
}

// Black text, drawn into both buffers with a swap after each, so it shows at once and stays after
// the next swap.
void PaintStatusNow(const char* text)
{
    DrawStatusBox(text, 0, 0, 0);
    SwapFrame();
    DrawStatusBox(text, 0, 0, 0);
    KeepStatusText(text);
    SwapFrame();
    // The log is a ring: count keeps growing and wraps by StatusLogLines, so with N lines the
    // (N+1)th message overwrites slot 0. It stores the kept copy, not the caller's text.
    snprintf(StatusLog.lines[StatusLog.count++ % StatusLogLines], StatusTextSize, "%s", statusText);
}

// Without an open window the message stays marked stale, so a later ShowStaleStatus paints it.
void ShowStatusNow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(statusText, sizeof statusText, format, args);
    va_end(args);
    statusStale = 1;
    ShowStaleStatus();
}

// Unlike ShowStatusNow, it leaves the stale flag alone and adds nothing to the log.
void ShowStatus(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(statusText, sizeof statusText, format, args);
    va_end(args);
    if (PlatformWindowOpen())
        PaintStatusLine(statusText);
}

void ShowStaleStatus()
{
    if (statusStale && PlatformWindowOpen())
        PaintStatusNow(statusText);
}

// Both limits apply: the text must fit the statusText buffer in bytes and the box in pixels.
static bool FitsStatusLine(const std::string& text)
{
    int x0, y0, x1, y1;
    StatusBoxRect(&x0, &y0, &x1, &y1);
    const int room = OverlayToPixelX(x1) - OverlayToPixelX(x0 + 12);
    return text.size() < StatusTextSize && PlatformTextWidth(text.c_str()) <= room;
}

// The folder is the path up to and including its last slash. It is shortened only when it is
// longer than four characters, appears in the text, and the text does not fit. cut(keep) keeps
// (keep + 1) / 2 leading and keep / 2 trailing folder characters: for "/data/models/", cut(5)
// gives "/da...s/".
std::string StatusTextNaming(const char* text, const char* path)
{
    std::string shown = text;
    const std::string file = path ? path : "";
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    const size_t at = folder.size() > 4 ? shown.find(folder) : std::string::npos;
    if (at != std::string::npos && !FitsStatusLine(shown)) {
        // The most of the folder that fits, its first and last characters kept.
        auto cut = [&](size_t keep) {
            return shown.substr(0, at) + folder.substr(0, (keep + 1) / 2) + "..." +
                   folder.substr(folder.size() - keep / 2) + shown.substr(at + folder.size());
        };
        // A binary search finds the largest keep from 2 to size - 4 that fits. mid rounds up so
        // the loop always ends. If even 2 does not fit, 2 is used anyway.
        size_t low = 2, high = folder.size() - 4;
        if (FitsStatusLine(cut(low))) {
            while (low < high) {
                const size_t mid = (low + high + 1) / 2;
                if (FitsStatusLine(cut(mid)))
                    low = mid;
                else
                    high = mid - 1;
            }
        }
        shown = cut(low);
    }
    return shown;
}

void ShowStatusNaming(const char* text, const char* path)
{
    // The text goes through "%s", so a % in the path is not read as a format.
    ShowStatusNow("%s", StatusTextNaming(text, path).c_str());
}

// The blue fill covers the frame's own rectangle, so only the rings outside it stay visible.
void DrawBanner()
{
    Vec3f p0 = {12, 980, 0};
    Vec3f p1 = {1278, 1010, 0};
    DrawFilledFrame(p0, p1);
    SetColour(30, 90, 155);
    FillRect(12, 980, 1278, 1010);
    SetColour(250, 250, 255);
    SetTextPosition(329, 984);
    DrawText(TavrinTitle "  -  lip-sync and facial animation of a polygon head");
}

// With filled set, the grey interiors are painted over; otherwise only the rings are drawn and the
// contents stay.
void DrawLayoutFrames(int filled)
{
    static const int frames[5][4] = {
        {93, 250, 753, 957},    // 3D view
        {759, 250, 1106, 957},  // pose panel
        {1113, 250, 1273, 957}, // group panel
        {4, 123, 1273, 243},    // phoneme strip
        {4, 55, 1273, 115},     // button row
    };
    for (const auto& f : frames) {
        Vec3f p0 = {(float)f[0], (float)f[1], 0};
        Vec3f p1 = {(float)f[2], (float)f[3], 0};
        if (filled)
            DrawFilledFrame(p0, p1);
        else
            DrawFrame(p0, p1);
    }
}
