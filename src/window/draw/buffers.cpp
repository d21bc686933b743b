// Buffer selection and the pose-thumbnail pixel cache.
#include "window/draw/buffers.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>

#include "window/draw/primitives.h"
#include "window/platform/platform.h"

// Each slot owns a malloc'd pixel block (null when empty); EmptyThumbnailCache and every recapture
// free it before the slot is reused.
ThumbnailSlot ThumbnailCache[ThumbnailSlots];
int32_t ThumbnailsStale = 1;

void DrawToBack()
{
    PlatformSelectBack();
}

void DrawToFront()
{
    PlatformSelectFront();
}

void EmptyThumbnailCache()
{
    for (ThumbnailSlot& slot : ThumbnailCache) {
        free(slot.pixels);
        slot = ThumbnailSlot{};
    }
}

void CaptureThumbnailRect(int p, float rx0, float ry0, float rx1, float ry1)
{
    if (p < 0 || p >= ThumbnailSlots)
        return;
    SetDither(0);
    int x0 = (int)rx0, y0 = (int)ry0, x1 = (int)rx1, y1 = (int)ry1;
    // Window pixels per OverlayUnit are ClientWidth/1296 and ClientHeight/1020, so dividing by ux
    // and uy turns units into pixels: with ClientWidth 648, ux is 2, and x0 100, x1 300 gives left
    // 50 and width 100.
    double ux = 1296.0 / ClientWidth;
    double uy = 1020.0 / ClientHeight;
    int width = (int)((x1 - x0) / ux);
    int height = (int)((y1 - y0) / uy);
    double left = x0 / ux;
    double bottom = y0 / uy;
    ResetOverlay();
    SetViewRegionPixels(0, ClientWidth, 0, ClientHeight);
    ThumbnailSlot& slot = ThumbnailCache[p];
    // The old block is freed first, so a failed or empty capture leaves the slot null, and
    // RestoreThumbnail then draws nothing.
    free(slot.pixels);
    slot.pixels = nullptr;
    if (width <= 0 || height <= 0) {
        // A window too small for the button: an empty slot restores as nothing.
        slot.width = slot.height = 0;
        return;
    }
    // One extra row and column of three bytes is room for the up-to-3-byte padding that
    // GL_PACK_ALIGNMENT 4 adds to each row of width*3 bytes.
    slot.pixels = (uint8_t*)malloc((size_t)(width + 1) * (height + 1) * 3);
    if (!slot.pixels)
        return;
    slot.x = (int)left;
    slot.y = (int)bottom;
    slot.width = width;
    slot.height = height;
    DrawToBack();
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels((int)floor(left), (int)floor(bottom), width, height, GL_RGB, GL_UNSIGNED_BYTE, slot.pixels);
}

void RestoreThumbnail(int p, BufferTarget target)
{
    if (p < 0 || p >= ThumbnailSlots || !ThumbnailCache[p].pixels)
        return;   // never captured: nothing to draw
    const ThumbnailSlot& slot = ThumbnailCache[p];
    SetDither(0);
    // The stored pixel corner is scaled back by the same 1296/ClientWidth and 1020/ClientHeight
    // factors that the capture divided by.
    int x = (int)(slot.x * (1296.0 / ClientWidth));
    int y = (int)(slot.y * (1020.0 / ClientHeight));
    ResetOverlay();
    SetViewRegionPixels(0, ClientWidth, 0, ClientHeight);
    glRasterPos2i(x + 1, y + 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The front buffer goes first so the copy ends with the back buffer selected, as every
    // front-buffer operation must.
    if (target == IntoBothBuffers) {
        DrawToFront();
        glDrawPixels(slot.width, slot.height, GL_RGB, GL_UNSIGNED_BYTE, slot.pixels);
    }
    DrawToBack();
    glDrawPixels(slot.width, slot.height, GL_RGB, GL_UNSIGNED_BYTE, slot.pixels);
}
