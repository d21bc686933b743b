// The preview's pictures: every frame of the range rendered once into memory
// as a grey picture (window/steps/preview_capture.h takes them), then played
// from there.
#pragma once

#include <cstddef>
#include <cstdint>

enum { PreviewSlots = 10001 };   // frames 0 .. 10000

struct PreviewFrame {
    uint8_t* pixels;       // one byte per pixel, rows bottom to top, 4-byte row padding; null when empty
    int32_t x, y;          // OverlayUnits, lower-left corner of the capture rectangle
    int32_t width, height; // pixels
};
extern PreviewFrame PreviewStore[PreviewSlots];

// The capture rectangle in OverlayUnits; the border's outer box.
enum {
    PreviewX0 = 220, PreviewX1 = 480, PreviewY0 = 440, PreviewY1 = 730,
    // The pictures are shown over the whole 3D view, in this border.
    PreviewBorderX0 = 93, PreviewBorderX1 = 753, PreviewBorderY0 = 250, PreviewBorderY1 = 957,
    PreviewShowX0 = 100, PreviewShowX1 = 746, PreviewShowY0 = 256, PreviewShowY1 = 951,
};

// Where a picture is shown, in window pixels: as large as the view's inside
// takes it without stretching, and centred there.
struct PreviewShown { int x, y, width, height; };
PreviewShown PreviewShownRect(int32_t width, int32_t height);

// The bytes a picture of width x height keeps: rows padded to 4 bytes.
inline size_t PreviewBytes(int32_t width, int32_t height)
{
    return (size_t)((width + 3) / 4 * 4) * (size_t)height;
}

// The picture memory the capture may take before it stops as if the heap were
// exhausted; SIZE_MAX (the default) leaves the limit to the heap itself.
extern size_t previewMemoryLimit;

// The status line of the preview modes: how to leave (PreviewNote), after
// what cut a capture short when memory ran out.
extern const char PreviewNote[];
const char* PreviewStatusLine();
// The capture ran out of memory after lastFrame; ResetPreviewStatusLine
// goes back to the note alone.
void NotePreviewCut(int32_t lastFrame);
// The capture kept frames pictures of bytes in all: said before the note.
void NotePreviewCaptured(int32_t frames, size_t bytes);
void ResetPreviewStatusLine();

// Start-up: every slot empty, the status line the note alone.
void EmptyPreviewStore();
// Frees the pictures of frames 0 .. 9999 (Esc in a preview mode).
void ReleasePreview();
// Renders frame f into the capture rectangle of the back buffer, with its
// number stamped in the corner, as the capture takes it.
void RenderPreviewFrame(int32_t f);
// Reads the capture rectangle of the back buffer into PreviewStore[f];
// false when its memory could not be had.
bool CaptureFrame(int32_t f);
// Draws the stored picture of a frame with the preview border, scaled to
// PreviewShownRect (blended between its pixels).
void DrawPreviewFrame(int frame);
void DrawPreviewBorder();
