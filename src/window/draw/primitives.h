// Immediate-mode drawing over OpenGL in the fixed 2D space of the interface
// (OverlayUnits: x 0..1296 left to right, y 0..1020 bottom to top, stretched
// over the client area whatever its size), and bitmap text.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/vec3f.h"

// OverlayUnits: x 0..1296 left to right, y 0..1020 bottom to top, stretched
// over the client area whatever its size.
enum { OverlayWidth = 1296, OverlayHeight = 1020 };

// Client size in pixels, rewritten by every resize; the height is never 0.
extern int32_t ClientWidth;
extern int32_t ClientHeight;

// Drawing state (one instance, program lifetime).
struct DrawState {
    float colour[3];      // last SetColour, each byte / 255
    int32_t pointX, pointY; // start of the next LineTo, OverlayUnits
    int32_t textX, textY; // where the next DrawText starts, OverlayUnits
    uint32_t glyphBase;   // first of 255 glyph display lists (codes 0..254)
    int32_t glyphsBuilt;  // the glyph lists are built on the first DrawText
    int32_t glyphCellHeight; // the cell height (pixels) they were built at
};
extern DrawState drawState;

// Conversions with the current client size (truncated toward zero).
int OverlayToPixelX(double x);
int OverlayToPixelY(double y);
int PixelToOverlayX(double px);
int PixelToOverlayY(double py);

// Colour and buffers.
void SetColour(int r, int g, int b);   // also the clear colour
void ClearColourBuffer();
void ClearDepthBuffer();
void SwapFrame();                      // exchanges front and back buffer

// State switches.
void SetDepthTest(int on);
void SetDither(int on);
void SetShading(int mode);             // 0 flat, 1 smooth
void LightingOn();                     // lights 0 and 1, colour material, list 2
void LightingOff();

// Coordinate set-up.
void ResetOverlay();
void SetOverlayProjection(int l, int r, int b, int t);   // pixels
void SetViewRegion(int x0, int x1, int y0, int y1);      // OverlayUnits, both x first
void SetViewRegionPixels(int x0, int x1, int y0, int y1); // pixels, same order
void SetScissorRegion(int x0, int x1, int y0, int y1);   // OverlayUnits
void SetOrthoProjection(double l, double r, double b, double t, double nearZ, double farZ);
void ModelviewMode(int selector);      // 0: model-view matrix current
void Rotate(double angle, char axis);  // degrees about 'x', 'y' or 'z'
void ReadModelview(float m[4][4]);     // m[k / 4][k % 4] = element k

// Geometry.
void MoveTo(int x, int y);
void LineTo(int x, int y);
void BeginLineStrip();
void EndLineStrip();
void BeginPolygon();
void EndPolygon();
void Vertex2i(const int32_t p[2]);
void Vertex2i(int x, int y);
void Vertex3f(const Vec3f& p);
void Normal3f(const Vec3f& n);
void FillRect(int x0, int y0, int x1, int y1);   // corner, then corner
// Many at once, in the current colour: count rectangles given as x0, y0, x1,
// y1 each (as FillRect draws them), or count segments from x0, y0 to x1, y1
// (as MoveTo and LineTo draw them).
void FillRects(const int32_t* corners, int count);
void DrawSegments(const int32_t* ends, int count);
void DrawCircle(int cx, int cy, int r);         // translates the model-view matrix

// Text.
void SetTextPosition(int x, int y);
void DrawText(const char* s);          // at the text position + 2 in x
// The text's cell height in pixels: in proportion to the panels (21 at
// 1296 x 1020), at least 12; glyphs are made anew at each size, never scaled.
int TextCellHeight();
// How wide text is drawn now, in pixels.
int TextWidth(const char* s);
// The end of text that fits in width pixels, after "..." when it had to be
// cut; and its start, with "..." after.
std::string TextEndThatFits(const std::string& text, int width);
std::string TextStartThatFits(const std::string& text, int width);
// The text in colour (r, g, b) inside a one-pixel outline of the last colour
// set, so it reads over any picture.
void DrawTextOutlined(const char* s, int r, int g, int b);
// The pixels the first count characters of s take along the line.
int TextWidthPixels(const char* s, int count);
