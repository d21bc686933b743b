// The preview's pictures: the range drawn once into grey pictures (the blue
// component of the head, one byte a pixel), then played from memory at any
// speed.
#include "window/panels/preview.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/anim/evaluate.h"
#include "window/draw/boxes.h"
#include "window/draw/primitives.h"
#include "window/view/view.h"

PreviewFrame PreviewStore[PreviewSlots];
size_t previewMemoryLimit = SIZE_MAX;

static size_t previewBytesKept = 0;

const char PreviewNote[] = "PREVIEW MODE hit <esc> to exit";
static char previewStatus[160] = "PREVIEW MODE hit <esc> to exit";

const char* PreviewStatusLine() { return previewStatus; }

void NotePreviewCut(int32_t lastFrame)
{
    snprintf(previewStatus, sizeof previewStatus, "out of memory: the preview ends at frame %d   %s", lastFrame,
             PreviewNote);
}

void NotePreviewCaptured(int32_t frames, size_t bytes)
{
    snprintf(previewStatus, sizeof previewStatus, "Preview: %d frames, %.1f MB   %s", frames,
             (double)bytes / (1024.0 * 1024.0), PreviewNote);
}

void ResetPreviewStatusLine() { snprintf(previewStatus, sizeof previewStatus, "%s", PreviewNote); }

static void FreePicture(PreviewFrame& f)
{
    if (f.pixels)
        previewBytesKept -= PreviewBytes(f.width, f.height);
    free(f.pixels);
    f.pixels = nullptr;
}

void EmptyPreviewStore()
{
    for (PreviewFrame& f : PreviewStore) {
        FreePicture(f);
        f = PreviewFrame{};
    }
    ResetPreviewStatusLine();
}

void ReleasePreview()
{
    for (int frame = 0; frame < 10000; frame++)
        FreePicture(PreviewStore[frame]);
    ResetPreviewStatusLine();
}

void DrawPreviewBorder()
{
    DrawRaisedBox({PreviewBorderX0, PreviewBorderY0, 0}, {PreviewBorderX1, PreviewBorderY1, 0});
    DrawSunkenBox({PreviewX0, PreviewY0, 0}, {PreviewX1, PreviewY1, 0});
}

static void SetupPreviewView()
{
    SetViewRegion(PreviewX0, PreviewX1, PreviewY0, PreviewY1);
    SetOrthoProjection(-1, 1, -1, 1, -2, 2);
}

void RenderPreviewFrame(int32_t f)
{
    SetupPreviewView();
    EvaluateFrame(f);
    DrawView(1);
    char number[16];
    snprintf(number, sizeof number, "%04d", f);
    SetTextPosition(PreviewX0 + 5, PreviewY0 + 5);
    SetColour(0, 80, 10);
    DrawText(number);
}

// The pixel corner of an OverlayUnits point, each quotient kept as a float
// and then truncated: where a picture is read and where it is drawn back.
static int PixelCornerX(int x) { const float ux = 1296.0f / ClientWidth, q = x / ux; return (int)q; }
static int PixelCornerY(int y) { const float uy = 1020.0f / ClientHeight, q = y / uy; return (int)q; }

bool CaptureFrame(int32_t f)
{
    SetDither(0);
    const int x0 = PixelCornerX(PreviewX0), y0 = PixelCornerY(PreviewY0);
    const int wp = PixelCornerX(PreviewX1 - PreviewX0), hp = PixelCornerY(PreviewY1 - PreviewY0);
    ResetOverlay();
    PreviewFrame& record = PreviewStore[f];
    FreePicture(record);
    const int32_t width = wp - 5 > 0 ? wp - 5 : 0, height = hp - 5 > 0 ? hp - 5 : 0;
    const size_t bytes = PreviewBytes(width, height);
    if (previewBytesKept + bytes > previewMemoryLimit)
        return false;
    record.pixels = (uint8_t*)malloc(bytes ? bytes : 1);
    if (!record.pixels)
        return false;
    previewBytesKept += bytes;
    record.x = PreviewX0;
    record.y = PreviewY0;
    record.width = width;
    record.height = height;
    // GL_LUMINANCE would sum red, green and blue; the picture is blue alone.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x0, y0, width, height, GL_BLUE, GL_UNSIGNED_BYTE, record.pixels);
    return true;
}

void DrawPreviewFrame(int frame)
{
    SetDither(0);
    ResetOverlay();
    glViewport(0, 0, ClientWidth, ClientHeight);
    DrawPreviewBorder();
    if (frame < 0 || frame >= PreviewSlots)
        return;
    const PreviewFrame& p = PreviewStore[frame];
    if (!p.pixels)
        return;
    // The overlay's raster position of the corner may fall between pixels:
    // the picture goes back on the very pixels it was read from.
    glWindowPos2i(PixelCornerX(p.x), PixelCornerY(p.y));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(p.width, p.height, GL_LUMINANCE, GL_UNSIGNED_BYTE, p.pixels);
}
