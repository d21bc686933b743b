// The preview as an animator makes it on the demo: twenty frames captured as
// the blue of the head drawn for each, played forward with the sound and
// backward, left with Esc; a capture stopped with Esc or by memory running out.
#include <algorithm>
#include <GL/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/base/status.h"
#include "window/draw/buffers.h"
#include "window/draw/menu.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "window/platform/platform.h"
#include "window/panels/preview.h"
#include "window/steps/menu_steps.h"
#include "window/screen/screen.h"
#include "window/steps/commands.h"
#include "window/held_key.h"
#include "window_harness.h"


namespace {

class Preview : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(LoadDemoAtStart()) << statusText;
        FrameRange = {1, 1, 21};
    }
    void TearDown() override
    {
        EmptyPreviewStore();
        previewMemoryLimit = SIZE_MAX;
        WindowTest::TearDown();
        ClearPhonemes();
        SoundLoaded = 0;
        FrameRange = {1, 1, MaxFrame};
    }

    static int StoredCount()
    {
        int n = 0;
        for (const PreviewFrame& p : PreviewStore) n += p.pixels != nullptr;
        return n;
    }
    static int PixelX0() { return (int)((float)PreviewX0 / (1296.0f / ClientWidth)); }
    static int PixelY0() { return (int)((float)PreviewY0 / (1020.0f / ClientHeight)); }

    // The picture's rows without their padding.
    static std::vector<uint8_t> Unpadded(const PreviewFrame& p)
    {
        const int stride = (p.width + 3) / 4 * 4;
        std::vector<uint8_t> out;
        for (int row = 0; row < p.height; row++) out.insert(out.end(), p.pixels + row * stride, p.pixels + row * stride + p.width);
        return out;
    }
    // One channel of the capture rectangle's pixels in a buffer.
    static std::vector<uint8_t> ReadChannel(Buffer buffer, const PreviewFrame& p, int channel)
    {
        std::vector<uint8_t> out;
        for (const Rgb& c : ReadBlock(buffer, PixelX0(), PixelY0(), p.width, p.height))
            out.push_back((uint8_t)(channel == 0 ? c.r : channel == 1 ? c.g : c.b));
        return out;
    }
    // Pumps messages until the current frame is another one (the timer ticks).
    static void WaitForAnotherFrame()
    {
        const int from = FrameRange.currentFrame;
        for (int i = 0; i < 10000 && FrameRange.currentFrame == from; i++) PumpOneEvent(true);
        ASSERT_NE(FrameRange.currentFrame, from);
    }
    // The front buffer shows the stored picture of the current frame as grey,
    // scaled over the view: every shown pixel is a blend of the four stored
    // pixels around the point it shows, so it lies between their values.
    static void ExpectCurrentPictureShown()
    {
        const PreviewFrame& p = PreviewStore[FrameRange.currentFrame];
        ASSERT_NE(p.pixels, nullptr) << FrameRange.currentFrame;
        const std::vector<uint8_t> stored = Unpadded(p);
        const PreviewShown shown = PreviewShownRect(p.width, p.height);
        ASSERT_GT(shown.width, 0);
        const std::vector<Rgb> screen = ReadBlock(FrontBuffer, shown.x, shown.y, shown.width, shown.height);
        auto at = [&](int i, int j) {
            return (int)stored[(size_t)std::clamp(j, 0, p.height - 1) * p.width + std::clamp(i, 0, p.width - 1)];
        };
        int wrong = 0;
        for (int y = 0; y < shown.height; y++)
            for (int x = 0; x < shown.width; x++) {
                const Rgb c = screen[(size_t)y * shown.width + x];
                const double u = (x + 0.5) * p.width / shown.width - 0.5, v = (y + 0.5) * p.height / shown.height - 0.5;
                const int i = (int)std::floor(u), j = (int)std::floor(v);
                const int lo = std::min({at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
                const int hi = std::max({at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)});
                wrong += c.r != c.g || c.g != c.b || c.r < lo - 1 || c.r > hi + 1;
            }
        EXPECT_EQ(wrong, 0) << "frame " << FrameRange.currentFrame;
    }
};

TEST_F(Preview, TwentyFramesAreTheBlueOfTheHeadAndPlayBothWays)
{
    Choose("VIEW", "create preview");
    ASSERT_EQ(AppMode, ModePreviewStopped);
    EXPECT_EQ(menuReturnMode, ModePreviewStopped);
    EXPECT_EQ(FrameRange.currentFrame, 20);
    EXPECT_EQ(StoredCount(), 20) << "frames 1 to 20; the end frame never";
    EXPECT_EQ(PreviewStore[21].pixels, nullptr);
    char said[160];
    snprintf(said, sizeof said, "Preview: 20 frames, %.1f MB   PREVIEW MODE hit <esc> to exit",
             20.0 * (double)PreviewBytes(PreviewStore[1].width, PreviewStore[1].height) / (1024.0 * 1024.0));
    EXPECT_STREQ(statusText, said) << "what the capture took, said once it is done";
    const int wp = (int)(260 / (1296.0f / ClientWidth)), hp = (int)(290 / (1020.0f / ClientHeight));
    for (int f = 1; f <= 20; f++) {
        EXPECT_EQ(PreviewStore[f].width, wp - 5);
        EXPECT_EQ(PreviewStore[f].height, hp - 5);
        EXPECT_EQ(PreviewStore[f].x, PreviewX0);
    }
    // Each picture is the blue of its frame drawn again; the frames differ
    // (the numbers in the corner at least).
    for (int f : {1, 9, 20}) {
        RenderPreviewFrame(f);
        EXPECT_TRUE(ReadChannel(BackBuffer, PreviewStore[f], 2) == Unpadded(PreviewStore[f])) << "frame " << f;
    }
    EXPECT_FALSE(Unpadded(PreviewStore[1]) == Unpadded(PreviewStore[9]));
    FullRedraw();
    ExpectCurrentPictureShown();
    // The picture fills the view, centred.
    const PreviewShown shown = PreviewShownRect(PreviewStore[20].width, PreviewStore[20].height);
    const int insideW = OverlayToPixelX(PreviewShowX1) - OverlayToPixelX(PreviewShowX0);
    const int insideH = OverlayToPixelY(PreviewShowY1) - OverlayToPixelY(PreviewShowY0);
    EXPECT_TRUE(shown.width >= insideW - 8 || shown.height >= insideH - 8) << shown.width << " x " << shown.height;
    EXPECT_NEAR(shown.x + shown.width / 2.0, OverlayToPixelX((PreviewShowX0 + PreviewShowX1) / 2), 2);
    EXPECT_NEAR(shown.y + shown.height / 2.0, OverlayToPixelY((PreviewShowY0 + PreviewShowY1) / 2), 2);

    // Forward with the sound, backward one frame a tick, stopped.
    Tap(UsbD);
    ASSERT_EQ(AppMode, ModePreviewForward);
    FrameRange.currentFrame = 1;
    WaitForAnotherFrame();
    ExpectCurrentPictureShown();
    EXPECT_STREQ(statusText, "PREVIEW MODE hit <esc> to exit");
    Tap(UsbA);
    ASSERT_EQ(AppMode, ModePreviewBackward);
    FrameRange.currentFrame = 15;
    WaitForAnotherFrame();
    EXPECT_LT(FrameRange.currentFrame, 15);
    ExpectCurrentPictureShown();
    Tap(UsbS);
    EXPECT_EQ(AppMode, ModePreviewStopped);

    Tap(UsbEsc);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(StoredCount(), 0) << "Esc frees every picture";
    EXPECT_EQ(InputTable[InputStop], 1);
}

// A region selected for sculpting is tinted in the view, but the tint is no
// part of the animation: the preview's pictures are the same without it.
TEST_F(Preview, TheSelectionTintIsNotCaptured)
{
    FrameRange = {1, 1, 4};
    Choose("VIEW", "create preview");
    ASSERT_EQ(StoredCount(), 3);
    const std::vector<uint8_t> plain = Unpadded(PreviewStore[2]);
    Tap(UsbEsc);
    for (int i = 0; i < vertexCount; i++) selectionWeight[i] = i % 2 ? 1.0f : 0.5f;
    Choose("VIEW", "create preview");
    ASSERT_EQ(StoredCount(), 3);
    EXPECT_TRUE(Unpadded(PreviewStore[2]) == plain);
    Tap(UsbEsc);
    for (int i = 0; i < vertexCount; i++) selectionWeight[i] = 0;
}

// Memory that runs out part way keeps what was taken and says so.
TEST_F(Preview, RunningOutOfMemoryKeepsTheFramesTaken)
{
    const int wp = (int)(260 / (1296.0f / ClientWidth)), hp = (int)(290 / (1020.0f / ClientHeight));
    previewMemoryLimit = 7 * PreviewBytes(wp - 5, hp - 5);
    Choose("VIEW", "create preview");
    EXPECT_EQ(StoredCount(), 7);
    EXPECT_NE(PreviewStore[7].pixels, nullptr);
    EXPECT_EQ(PreviewStore[8].pixels, nullptr);
    EXPECT_EQ(AppMode, ModePreviewStopped);
    EXPECT_NE(std::string(statusText).find("out of memory"), std::string::npos) << statusText;
    Tap(UsbEsc);
    EXPECT_EQ(StoredCount(), 0);
}

#ifdef TAVRIN_HAVE_XTEST
// Esc held on the real keyboard as the capture starts: the capture stops after
// its first frame, no preview mode, no picture kept, an empty status line.
TEST_F(Preview, EscStopsTheCaptureAndKeepsNothing)
{
    ASSERT_TRUE(SetRealKey("Escape", true));
    for (int i = 0; i < 100000 && !AsyncKeyDown(KeyEsc); i++) {}
    ASSERT_TRUE(AsyncKeyDown(KeyEsc));
    Drain();
    Choose("VIEW", "create preview");
    SetRealKey("Escape", false);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(menuReturnMode, ModeIdle);
    EXPECT_EQ(StoredCount(), 0);
    EXPECT_STREQ(statusText, "");
    Drain();
    EXPECT_EQ(AppMode, ModeIdle);
}
#endif

}  // namespace

namespace {

// Leaving the preview gives back the editing view exactly as it was drawn.
TEST_F(Preview, TheViewAfterThePreviewIsTheViewBefore)
{
    FrameRange = {1, 1, 4};
    EvaluateFrame(3);
    FullRedraw();
    const std::vector<Rgb> before = ReadOverlayRect(FrontBuffer, 100, 260, 700, 940);
    Choose("VIEW", "create preview");
    ASSERT_EQ(AppMode, ModePreviewStopped);
    Tap(UsbEsc);
    ASSERT_EQ(FrameRange.currentFrame, 3);
    EvaluateFrame(3);
    FullRedraw();
    const std::vector<Rgb> after = ReadOverlayRect(FrontBuffer, 100, 260, 700, 940);
    int differ = 0;
    for (size_t i = 0; i < before.size(); i++) differ += !(before[i] == after[i]);
    EXPECT_EQ(differ, 0);
}

}  // namespace
