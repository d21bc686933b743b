// The two screen buffers and the pose-thumbnail pixel cache.
//
// Drawing and pixel reads go to the back buffer unless DrawToFront is in
// effect; every operation that selects the front buffer selects the back
// buffer again before it returns. Code outside this layer never calls
// glDrawBuffer/glReadBuffer itself.
#pragma once

#include <cstdint>

void DrawToBack();
void DrawToFront();

// Where a piece that stays on screen goes: into both buffers, or into the
// back one alone while a whole-window picture is composed there to be copied
// into the front one afterwards (FullRedraw, RepaintPanels).
enum BufferTarget { IntoBothBuffers = 0, IntoBackBuffer = 1 };

// Set by every resize; while set, the next full redraw re-renders the pose
// thumbnails instead of restoring the stored images.
extern int32_t ThumbnailsStale;

enum { ThumbnailSlots = 51 };   // pose index 0..50; 0 is never filled

struct ThumbnailSlot {
    uint8_t* pixels;   // RGB, rows bottom to top, 4-byte row padding; null when empty
    int32_t x, y;      // lower-left corner in window pixels
    int32_t width, height;
};
extern ThumbnailSlot ThumbnailCache[ThumbnailSlots];

// Start-up: every slot empty (frees what a slot holds).
void EmptyThumbnailCache();
// Reads the rectangle (x0, y0)-(x1, y1), OverlayUnits, from the back buffer
// into slot p.
void CaptureThumbnailRect(int p, float x0, float y0, float x1, float y1);
// Copies slot p into the front and then the back buffer (the back one alone
// for IntoBackBuffer); an empty slot draws nothing.
void RestoreThumbnail(int p, BufferTarget target);
