// The preview's pictures: the range drawn once into grey pictures (the blue
// component of the head, one byte a pixel), then played from memory at any
// speed.
#include "window/panels/preview.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/anim/evaluate.h"
#include "window/draw/boxes.h"
#include "window/draw/primitives.h"
#include "window/view/view.h"

// Indexed by frame number. A slot with null pixels holds no picture.
PreviewFrame PreviewStore[PreviewSlots];
size_t previewMemoryLimit = SIZE_MAX;

// The sum of PreviewBytes over every slot with pixels: CaptureFrame adds to it and FreePicture
// takes away. It is compared with previewMemoryLimit.
static size_t previewBytesKept = 0;
// The texture the shown picture is drawn from; its name goes with the GL
// context, so a new window starts without one.
static GLuint pictureTexture = 0;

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
    // Bytes are shown in MiB with one decimal. For example, 100 pictures of 72960 bytes make
    // 7296000 bytes, shown as "7.0 MB".
    snprintf(previewStatus, sizeof previewStatus, "Preview: %d frames, %.1f MB   %s", frames,
             (double)bytes / (1024.0 * 1024.0), PreviewNote);
}

void ResetPreviewStatusLine() { snprintf(previewStatus, sizeof previewStatus, "%s", PreviewNote); }

static void FreePicture(PreviewFrame& f)
{
    // Subtracts with the slot's own width and height, matching what CaptureFrame added for it.
    if (f.pixels)
        previewBytesKept -= PreviewBytes(f.width, f.height);
    free(f.pixels);
    f.pixels = nullptr;
}

void EmptyPreviewStore()
{
    // With the name dropped, the next DrawPreviewFrame asks GL for a fresh one.
    pictureTexture = 0;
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

// The pixel corner of an OverlayUnits point, each quotient kept as a float
// and then truncated: where a picture is read.
static int PixelCornerX(int x) { const float ux = 1296.0f / ClientWidth, q = x / ux; return (int)q; }
// For example, ClientHeight 510 gives 2 units a pixel, so unit 440 is pixel 220.
static int PixelCornerY(int y) { const float uy = 1020.0f / ClientHeight, q = y / uy; return (int)q; }

void DrawPreviewBorder()
{
    DrawRaisedBox({PreviewBorderX0, PreviewBorderY0, 0}, {PreviewBorderX1, PreviewBorderY1, 0});
    DrawSunkenBox({PreviewShowX0, PreviewShowY0, 0}, {PreviewShowX1, PreviewShowY1, 0});
}

PreviewShown PreviewShownRect(int32_t width, int32_t height)
{
    // Two pixels inside the sunken box on each side.
    const int x0 = PixelCornerX(PreviewShowX0) + 2, y0 = PixelCornerY(PreviewShowY0) + 2;
    const int x1 = PixelCornerX(PreviewShowX1) - 2, y1 = PixelCornerY(PreviewShowY1) - 2;
    if (width <= 0 || height <= 0 || x1 <= x0 || y1 <= y0)
        return {x0, y0, 0, 0};
    // The smaller ratio keeps the aspect. At a 1296 x 1020 window the area is 642 x 691, and a 255
    // x 285 picture scales by 691/285, so it is 618 wide. It is then centred at x 102 + 12 = 114.
    const double scale = std::min((double)(x1 - x0) / width, (double)(y1 - y0) / height);
    const int w = (int)(width * scale), h = (int)(height * scale);
    return {x0 + (x1 - x0 - w) / 2, y0 + (y1 - y0 - h) / 2, w, h};
}

static void SetupPreviewView()
{
    // The render's region is the capture rectangle, so CaptureFrame reads exactly what was drawn.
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
    SetColour(255, 255, 255);
    // The frame number is drawn into the render, so it is captured as part of the picture.
    DrawTextOutlined(number, 0, 80, 10);
}

bool CaptureFrame(int32_t f)
{
    SetDither(0);
    const int x0 = PixelCornerX(PreviewX0), y0 = PixelCornerY(PreviewY0);
    // Sizes come from the rectangle's extent in units: 260 x 290 units at one unit a pixel, less 5
    // each, is 255 x 285 pixels.
    const int wp = PixelCornerX(PreviewX1 - PreviewX0), hp = PixelCornerY(PreviewY1 - PreviewY0);
    ResetOverlay();
    PreviewFrame& record = PreviewStore[f];
    // The old picture goes first, so a failed capture leaves the slot empty and its bytes out of
    // the count.
    FreePicture(record);
    const int32_t width = wp - 5 > 0 ? wp - 5 : 0, height = hp - 5 > 0 ? hp - 5 : 0;
    const size_t bytes = PreviewBytes(width, height);
    if (previewBytesKept + bytes > previewMemoryLimit)
        return false;
    // A zero-size picture still gets one byte, so non-null pixels marks the slot as captured.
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
    // With pack alignment 4, rows arrive padded exactly as PreviewBytes counts: 255 pixels become
    // 256 bytes a row.
    glReadPixels(x0, y0, width, height, GL_BLUE, GL_UNSIGNED_BYTE, record.pixels);
    return true;
}

void DrawPreviewFrame(int frame)
{
    SetDither(0);
    ResetOverlay();
    glViewport(0, 0, ClientWidth, ClientHeight);
    DrawPreviewBorder();
    // An out-of-range or empty frame still shows the empty border.
    if (frame < 0 || frame >= PreviewSlots)
        return;
    const PreviewFrame& p = PreviewStore[frame];
    if (!p.pixels)
        return;
    const PreviewShown shown = PreviewShownRect(p.width, p.height);
    if (shown.width <= 0 || shown.height <= 0)
        return;
    if (!pictureTexture)
        glGenTextures(1, &pictureTexture);
    glBindTexture(GL_TEXTURE_2D, pictureTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The picture is uploaded on each draw. GL_LUMINANCE repeats its byte into red, green and
    // blue, so the blue channel shows as grey.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, p.width, p.height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, p.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // In window pixels, so the picture's edges fall on pixel edges.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, ClientWidth, 0, ClientHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    // Texture row 0 is the bottom row read back, placed at the lower corner, so the picture stands
    // upright.
    glTexCoord2f(0, 0); glVertex2i(shown.x, shown.y);
    glTexCoord2f(1, 0); glVertex2i(shown.x + shown.width, shown.y);
    glTexCoord2f(1, 1); glVertex2i(shown.x + shown.width, shown.y + shown.height);
    glTexCoord2f(0, 1); glVertex2i(shown.x, shown.y + shown.height);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    ResetOverlay();
}
