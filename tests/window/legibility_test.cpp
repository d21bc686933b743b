// Legible at every size: the window opens as large as the screen allows in
// the panels' proportions, text is drawn at the window's own size, menu
// titles hold their text, and pose labels read over any picture.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "core/anim/pose_table.h"
#include "window/draw/boxes.h"
#include "window/draw/menu.h"
#include "window/panels/pose_panel.h"
#include "window/shell/window.h"
#include "window/steps/commands.h"
#include "run_tavrin.h"
#include "window_harness.h"

namespace {

// The expected sizes take 85% of the limiting side, with the other side in the ratio 1296:1020.
// For example, 1100 * 0.85 = 935 high and 935 * 1296 / 1020 ≈ 1188 wide; 1280 * 0.85 = 1088 wide
// gives 856 high.
TEST(FirstWindow, TakesThePanelsProportionsWithin85PercentOfTheScreen)
{
    const struct {
        int screenW, screenH, w, h;
    } cases[] = {
        {1400, 1100, 1188, 935},   // the test display: the height decides
        {1920, 1080, 1166, 918},
        {3840, 2160, 2332, 1836},
        {1280, 1024, 1088, 856},   // a square-ish screen: the width decides
        {1024, 700, 800, 600},     // never below 800 x 600
        {0, 0, 800, 600},          // a screen that cannot tell its size
    };
    for (const auto& c : cases) {
        int w, h;
        FirstWindowSize(c.screenW, c.screenH, &w, &h);
        EXPECT_EQ(w, c.w) << c.screenW << " x " << c.screenH;
        EXPECT_EQ(h, c.h) << c.screenW << " x " << c.screenH;
    }
}

TEST(FirstWindow, TheProgramOpensAtThatSize)
{
    TavrinProcess program = StartTavrin({});
    ASSERT_TRUE(program.Started()) << program.StartError();
    // The window is polled every 20 ms until it shows, the program exits, or a minute passes. If
    // it never shows, w and h stay 0 and both expectations fail.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    int w = 0, h = 0;
    while (program.Running() && !ProgramWindowShown(program.Pid(), &w, &h) && std::chrono::steady_clock::now() < giveUp)
        usleep(20 * 1000);
    int expectedW, expectedH;
    // The expected size comes from the same function, fed the 1400 x 1100 display the window tests
    // use.
    FirstWindowSize(1400, 1100, &expectedW, &expectedH);   // the screen the window tests run on
    EXPECT_EQ(w, expectedW);
    EXPECT_EQ(h, expectedH);
    program.Kill(SIGTERM);
    // Waits for the killed child so it is reaped before the next test.
    program.Wait();
}

// Measures text by counting pixel rows of a colour, and judges contrast by the WCAG
// relative-luminance ratio.
class Legibility : public WindowTest {
protected:
    // Pixel rows of a rectangle that hold a pixel of colour c.
    static int RowsWith(int X0, int Y0, int X1, int Y1, Rgb c)
    {
        // Corners are given in overlay units and converted to window pixels; width and height are
        // the pixel differences.
        const int x0 = OverlayToPixelX(X0), y0 = OverlayToPixelY(Y0);
        const int w = OverlayToPixelX(X1) - x0, h = OverlayToPixelY(Y1) - y0;
        const std::vector<Rgb> block = ReadBlock(FrontBuffer, x0, y0, w, h);
        int rows = 0;
        for (int y = 0; y < h; y++) {
            bool any = false;
            // Rows are counted rather than pixels, so the result tracks text height, not text
            // length.
            for (int x = 0; x < w; x++) any |= block[(size_t)y * w + x] == c;
            rows += any;
        }
        return rows;
    }
    static double Luminance(const Rgb& c)
    {
        auto channel = [](int v) {
            const double s = v / 255.0;
            // Converts an sRGB channel to linear light before the channels are weighted.
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
    }
    static double Contrast(const Rgb& a, const Rgb& b)
    {
        const double la = Luminance(a), lb = Luminance(b);
        // The ratio runs from 1 for equal colours to 21 for black on white; the +0.05 keeps black
        // from dividing by zero.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
};

TEST_F(Legibility, TextIsDrawnAtTheWindowsSize)
{
    const Rgb Black = {0, 0, 0};
    ShowStatusNow("Hxg");
    int x0, y0, x1, y1;
    StatusBoxRect(&x0, &y0, &x1, &y1);
    // The fixture's 800 x 600 window gives 12-pixel text cells.
    ASSERT_EQ(TextCellHeight(), 12);
    const int small = RowsWith(x0, y0, x1, y1, Black);
    PlatformSetWindowSize(1188, 935);
    // The resize is waited for in up to 200 rounds of 10 ms (about 2 s) until ClientWidth follows
    // it.
    for (int i = 0; i < 200 && ClientWidth != 1188; i++) {
        Drain();
        PlatformDelay(10);
    }
    ASSERT_EQ(ClientHeight, 935);
    Drain();
    ShowStatusNow("Hxg");
    // The same overlay box read at the larger window should show text about 19/12 ≈ 1.58 times as
    // tall, within 0.2.
    EXPECT_EQ(TextCellHeight(), 19);
    EXPECT_EQ(drawState.glyphCellHeight, 19) << "glyphs made at the new size";
    const int large = RowsWith(x0, y0, x1, y1, Black);
    EXPECT_NEAR((double)large / small, 19.0 / 12.0, 0.2) << small << " rows, then " << large;
}

TEST_F(Legibility, ALongMessageTakesTwoLinesAndKeepsItsEnd)
{
    const Rgb Black = {0, 0, 0};
    int x0, y0, x1, y1;
    StatusBoxRect(&x0, &y0, &x1, &y1);
    // A 3-unit gap on each side of the middle keeps one line from being counted in both halves.
    const int middle = (y0 + y1) / 2;
    ShowStatusNow("Read talk.scene");
    const int shortLow = RowsWith(x0, y0, x1, middle - 3, Black), shortHigh = RowsWith(x0, middle + 3, x1, y1, Black);
    // The count in a strip straddling the right edge is a baseline; the long message must not add
    // to it.
    const int pastEdge = RowsWith(x1 - 4, y0, x1 + 20, y1, Black);
    ShowStatusNow("Read a scene with a long name: frames 1 to 103 at 30 frames/s; loaded head.lwo, 50 poses, "
                  "talk.wav; frames 104 to 120 play in silence after the sound ends");
    const int lowRows = RowsWith(x0, y0, x1, middle - 3, Black), highRows = RowsWith(x0, middle + 3, x1, y1, Black);
    // A one-line message fills only one half of the box.
    EXPECT_TRUE(shortLow == 0 || shortHigh == 0) << "a short message keeps one line";
    EXPECT_GT(lowRows, 4) << "the second line";
    EXPECT_GT(highRows, 4) << "the first line";
    // The end of the second line is inside the box, not past its right edge.
    EXPECT_EQ(RowsWith(x1 - 4, y0, x1 + 20, y1, Black), pastEdge);
}

TEST_F(Legibility, MenuTitlesHoldTheirTextAt800By600)
{
    // The fixture's 800 x 600 window is the narrowest case these titles must fit.
    ASSERT_EQ(ClientWidth, 800);
    const Rgb Text = {50, 50, 55};
    for (int m = 0; m < MenuBar.menuCount; m++) {
        SCOPED_TRACE(MenuBar.menus[m].title);
        const MenuRect r = MenuTitleRect(m);
        // The text's pixels and the box's pixels, a little beyond its right edge.
        const int px0 = OverlayToPixelX(r.x0), px1 = OverlayToPixelX(r.x1);
        const int py0 = OverlayToPixelY(r.y0), py1 = OverlayToPixelY(r.y1);
        // The band is read 12 pixels wider than the box, so text spilling past the right edge
        // would be counted.
        const std::vector<Rgb> band = ReadBlock(FrontBuffer, px0, py0, px1 - px0 + 12, py1 - py0);
        const int w = px1 - px0 + 12;
        int rightmost = -1, count = 0;
        for (int y = 0; y < py1 - py0; y++)
            for (int x = 0; x < w; x++)
                if (band[(size_t)y * w + x] == Text) {
                    rightmost = std::max(rightmost, x);
                    count++;
                }
        EXPECT_GT(count, 20) << "the title is drawn";
        // The rightmost text pixel must lie at least 2 pixels inside the box's right edge.
        EXPECT_LT(rightmost, px1 - px0 - 2) << "the text ends inside the box";
    }
}

TEST_F(Legibility, PoseLabelsStandOutFromWhatIsAroundThem)
{
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    Drain();
    const Rgb Label = {0, 255, 255};
    for (int p : {33, 35, 45, 50}) {
        SCOPED_TRACE(PoseLabel(p));
        const PanelButton& b = PoseTable[p];
        // Reads the strip from 40 to 15 overlay units below each button's top, where its label is
        // drawn.
        const int x0 = OverlayToPixelX(b.x0), y0 = OverlayToPixelY(b.y1 - 40);
        const int w = OverlayToPixelX(b.x1) - x0, h = OverlayToPixelY(b.y1 - 15) - y0;
        const std::vector<Rgb> area = ReadBlock(FrontBuffer, x0, y0, w, h);
        int labelPixels = 0;
        double worst = 100;
        // The outer ring of pixels is skipped so every neighbour looked up lies inside the block.
        for (int y = 1; y + 1 < h; y++)
            for (int x = 1; x + 1 < w; x++) {
                if (!(area[(size_t)y * w + x] == Label)) continue;
                labelPixels++;
                // Only neighbours not in the label colour count; worst keeps the lowest contrast
                // found.
                for (const auto& d : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const Rgb& n = area[(size_t)(y + d.second) * w + x + d.first];
                    if (!(n == Label)) worst = std::min(worst, Contrast(Label, n));
                }
            }
        EXPECT_GT(labelPixels, 15);
        // 4.5 is the WCAG minimum contrast for normal-size text.
        EXPECT_GE(worst, 4.5);
    }
}

}  // namespace
