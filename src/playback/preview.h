// Preview capture and playback: every frame of the range rendered once into
// memory as a grey picture, then played from there.
#pragma once

#include <cstdint>

enum { PreviewSlots = 10001 };   // frames 0 .. 10000

struct PreviewFrame {
    uint8_t* pixels;       // one byte per pixel, rows bottom to top, 4-byte row padding; null when empty
    int32_t x, y;          // OverlayUnits, lower-left corner of the capture rectangle
    int32_t width, height; // pixels
};
extern PreviewFrame PreviewStore[PreviewSlots];

// Start-up: every slot empty.
void EmptyPreviewStore();
// Frees the pictures of frames 0 .. 9999 (Esc in a preview mode).
void ReleasePreview();
// The VIEW menu command "create preview".
void CreatePreview();
// Draws the stored picture of a frame with the preview border.
void DrawPreviewFrame(int frame);
void DrawPreviewBorder();
