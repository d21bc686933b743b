// The window itself: composition, status line, button panel, mouse mapping,
// mode machine, keyboard map, resizing, thumbnails, text, timer and exit.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "window/draw/boxes.h"
#include "window/view/view.h"
#include "window/panels/preview.h"
#include "window/screen/screen.h"
#include "core/time/transport.h"
#include "window/steps/deform_tools.h"
#include "run_tavrin.h"
#include "window_harness.h"

// ---- Composition: banner, status line, button panel

TEST_F(WindowTest, BannerIsBlueWithFrameAndTextInBothBuffers)
{
    // The overlay positions read below map to pixels through the client size, so the test first
    // makes sure the window is still the 800 x 600 that SetUp opened.
    ASSERT_EQ(ClientWidth, 800);
    ASSERT_EQ(ClientHeight, 600);
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        // The same banner colour at both ends of the banner, read from the front and the back
        // buffer, shows the start-up paint reached both.
        EXPECT_EQ(ReadOverlay(b, 100, 995), (Rgb{30, 90, 155}));
        EXPECT_EQ(ReadOverlay(b, 1250, 990), (Rgb{30, 90, 155}));
        // The bevelled border outside the banner and the light text inside it.
        EXPECT_GT(CountColour(b, 5, 972, 1290, 1018, Rgb{105, 105, 110}), 500);
        EXPECT_GT(CountColour(b, 5, 972, 1290, 1018, Rgb{180, 180, 185}), 500);
        EXPECT_GT(CountColour(b, 320, 980, 1278, 1010, Rgb{250, 250, 255}), 50);
        // Light text is looked for only right of the note's start; the banner's left part must
        // hold none.
        EXPECT_EQ(CountColour(b, 12, 980, 320, 1010, Rgb{250, 250, 255}), 0) << "the note starts at x 329";
    }
    // The background of the window and a layout frame's grey fill (below the phoneme poses).
    EXPECT_EQ(ReadOverlay(FrontBuffer, 1290, 500), (Rgb{210, 210, 211}));
    EXPECT_EQ(ReadOverlay(FrontBuffer, 1190, 260), (Rgb{192, 192, 192}));
}

TEST_F(WindowTest, ShowStatusNowPaintsTheStatusBoxInBothBuffers)
{
    // ShowStatusNow takes a printf-style format; statusText keeps the formatted result.
    ShowStatusNow("Loading %s", "head.lwo");
    EXPECT_STREQ(statusText, "Loading head.lwo");
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        // The box colour is checked in both buffers, so painting it at once reached the front as
        // well as the back.
        EXPECT_EQ(ReadOverlay(b, 1200, 110), (Rgb{80, 80, 128})) << "status box";
        EXPECT_EQ(ReadOverlay(b, 475, 55), (Rgb{80, 80, 128})) << "box starts right of button 8";
        EXPECT_GT(CountColour(b, 470, 49, 1275, 119, Rgb{0, 0, 0}), 30) << "black text";
        // The right part of the box, from overlay x 1000, holds no ink for a text this short.
        EXPECT_EQ(CountColour(b, 1000, 49, 1275, 119, Rgb{0, 0, 0}), 0) << "short text stays left";
    }
    // A full redraw shows the kept text again, in the status line's yellow.
    FullRedraw();
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        EXPECT_GT(CountColour(b, 470, 49, 1275, 119, Rgb{255, 255, 0}), 30);
        // No black pixel is left, so the redraw painted over the whole box before writing the text
        // in yellow.
        EXPECT_EQ(CountColour(b, 470, 49, 1275, 119, Rgb{0, 0, 0}), 0);
    }
    // The empty text clears the line in both buffers.
    ShowStatusNow("%s", "");
    EXPECT_STREQ(statusText, "");
    // The pixel count of the rectangle, worked out the same way ReadOverlayRect sizes its block,
    // so the count below matches only if every pixel is the box colour.
    const int inside = (OverlayToPixelX(1270) - OverlayToPixelX(475)) * (OverlayToPixelY(114) - OverlayToPixelY(54));
    for (Buffer b : {FrontBuffer, BackBuffer})
        EXPECT_EQ(CountColour(b, 475, 54, 1270, 114, Rgb{80, 80, 128}), inside);
}

// A first start with no model tells a new user how to begin.
TEST_F(WindowTest, AFirstStartSaysHowToBegin)
{
    // SetUp started the window with no model, and this is the status line it leaves.
    EXPECT_STREQ(statusText, "No model yet: GET > Model opens a head, tavrin --demo a demo");
    for (Buffer b : {FrontBuffer, BackBuffer})
        EXPECT_GT(CountColour(b, 470, 49, 1275, 119, Rgb{255, 255, 0}), 300) << "the line is shown in both buffers";
    // The rightmost strip of the box, overlay x 1230 to 1275, holds no yellow, so the line ends
    // before the box's right edge.
    EXPECT_EQ(CountColour(FrontBuffer, 1230, 49, 1275, 119, Rgb{255, 255, 0}), 0) << "the line fits its box";
}

TEST_F(WindowTest, StatusTextLongerThanTheLineIsCut)
{
    std::string longText(400, 'W');
    ShowStatusNow("%s", longText.c_str());
    // Of the 400 characters only 255 are kept in statusText.
    EXPECT_EQ(strlen(statusText), 255u);
    // The status box is still drawn after the over-long text.
    EXPECT_EQ(ReadOverlay(FrontBuffer, 500, 110), (Rgb{80, 80, 128}));
}

TEST_F(WindowTest, ButtonPanelDrawsRaisedAndSunkenBoxes)
{
    // The raised colour is also the window background checked in the banner test.
    const Rgb raised = {210, 210, 211}, sunken = {230, 230, 231};
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        EXPECT_EQ(ReadOverlay(b, 600, 25), sunken) << "slider track";
        EXPECT_EQ(ReadOverlay(b, 600, 44), raised) << "panel body";
        EXPECT_EQ(ReadOverlay(b, 56, 16), raised) << "knob at frame 1, below its label";
        EXPECT_EQ(ReadOverlay(b, 5, 112), raised) << "A button";
        EXPECT_EQ(ReadOverlay(b, 75, 112), raised) << "S button";
        EXPECT_EQ(ReadOverlay(b, 440, 112), raised) << "number backing";
        // Every button shows its label; the two empty records cover none of them.
        EXPECT_GT(CountColour(b, 1, 50, 69, 80, Rgb{50, 50, 55}), 10) << "label A";
        EXPECT_GT(CountColour(b, 281, 50, 349, 80, Rgb{50, 50, 55}), 10) << "label TEST";
    }
    // A lit lamp sinks its button; scrubbing sinks the knob.
    InputTable[InputStop] = 1;
    AppMode = ModeScrub;
    LayoutButtonPanel();
    ResetOverlay();
    DrawButtonPanel();
    // With the Stop lamp lit the S button is sunk while the A button stays raised, and in scrub
    // mode the knob is sunk.
    EXPECT_EQ(ReadOverlay(BackBuffer, 75, 112), sunken);
    EXPECT_EQ(ReadOverlay(BackBuffer, 5, 112), raised);
    EXPECT_EQ(ReadOverlay(BackBuffer, 56, 16), sunken);
    // Idle mode is put back for the rest of the test.
    AppMode = ModeIdle;
}

TEST_F(WindowTest, KnobPositionFollowsTheFrameAndSurvivesAOneFrameRange)
{
    // A reference, so each check reads the record as the latest draw left it.
    const ButtonRecord& knob = ButtonPanel.records[PanelKnob];
    // The fields are current, start and end frame: with the current frame at the end of 1..9999
    // the knob sits at the track's right end, 10 + 1207 = 1217, and its label is the frame number.
    FrameRange = {9999, 1, 9999};
    LayoutButtonPanel();
    DrawButtonPanel();
    EXPECT_EQ(knob.x, 10 + (1260 - 50 - 3));
    EXPECT_STREQ(knob.label, "9999");
    FrameRange = {1, 1, 9999};
    // Drawing alone, without a new layout, moves the knob: at the start frame it is back at x 10.
    DrawButtonPanel();
    EXPECT_EQ(knob.x, 10);
    // A current frame of 500 outside a range of 40..40 is the case that must neither divide by a
    // zero span nor leave the frame outside the range.
    FrameRange = {500, 40, 40};
    DrawButtonPanel();
    EXPECT_EQ(knob.x, 10) << "start equal to end: the knob sits at the track's left end";
    EXPECT_EQ(FrameRange.currentFrame, 40) << "clamped into the range";
    // The usual range is put back so later checks see frame 1 of 1..9999.
    FrameRange = {1, 1, 9999};
}

TEST_F(WindowTest, MouseInRectIsStrict)
{
    // The sampled position is set directly, without any event.
    sampledMouseX = 100;
    sampledMouseY = 50;
    // Only a mouse strictly inside passes: x 100 equal to x0 or x1, or y 50 equal to y0, gives 0,
    // and so does a rectangle given right to left.
    EXPECT_EQ(MouseInRect(99, 49, 101, 51), 1);
    EXPECT_EQ(MouseInRect(100, 49, 101, 51), 0);
    EXPECT_EQ(MouseInRect(99, 49, 100, 51), 0);
    EXPECT_EQ(MouseInRect(99, 50, 101, 51), 0);
    EXPECT_EQ(MouseInRect(101, 49, 99, 51), 0);
}

// ---- Mouse mapping and the mode machine

TEST_F(WindowTest, MouseMappingUsesTheClientSize)
{
    // The resize is queued like a window-system message and takes effect once drained.
    PlatformPushResize(400, 300);
    Drain();
    ASSERT_EQ(ClientWidth, 400);
    // Pixel (200, 0) is the top row at half the width: X = 1304 × 200 / 400 = 652, and overlay Y
    // counts up from the bottom, so the top row is 1020.
    MoveToPixel(200, 0);
    EXPECT_EQ(InputQuery(InputMouseX), 652);
    EXPECT_EQ(InputQuery(InputMouseY), 1020);
    // The bottom row gives Y = (int)(1020 / 300 × (300 − 299)) = (int)3.4 = 3, the same mapping
    // ToPixel inverts.
    MoveToPixel(0, 299);
    EXPECT_EQ(InputQuery(InputMouseX), 0);
    EXPECT_EQ(InputQuery(InputMouseY), 3);
    // A position beyond the client area (a drag that left the window) stays at its edge.
    MoveToPixel(-40, 900);
    EXPECT_EQ(InputQuery(InputMouseX), 0);
    EXPECT_EQ(InputQuery(InputMouseY), 3);
}

TEST_F(WindowTest, BothButtonsEnterCircleSelectionInEitherOrder)
{
    MoveToPixel(250, 250);   // over the 3D view
    // Left first, then right: both held makes circle selection.
    Button(0, 1);
    Button(1, 1);
    EXPECT_EQ(InputQuery(InputBothButtons), 1);
    EXPECT_EQ(AppMode, ModeSelectCircle);
    // Releasing the left button ends the selection; the right one, still
    // held, then begins a deformation.
    Button(0, 0);
    EXPECT_EQ(AppMode, ModeDeform);
    Button(1, 0);
    EXPECT_EQ(AppMode, ModeIdle);

    // The other order: a right press alone starts a deformation, and the left press added to it
    // switches to circle selection.
    Button(1, 1);
    EXPECT_EQ(AppMode, ModeDeform) << "a right press alone deforms";
    Button(0, 1);
    EXPECT_EQ(AppMode, ModeSelectCircle);
    Button(1, 0);
    EXPECT_EQ(AppMode, ModeIdle) << "releasing either button ends the selection";
    Button(0, 0);
    EXPECT_EQ(AppMode, ModeIdle);
}

TEST_F(WindowTest, LeftPressOnEmptySpaceWaitsForItsRelease)
{
    // Overlay positions outside the view with nothing under them leave the press waiting for its
    // release.
    MoveToPixel(600, 200);   // the pose panel with no poses loaded
    Button(0, 1);
    EXPECT_EQ(AppMode, ModeWaitRelease);
    // Moving while held keeps the wait, and the table still reports the left button down.
    MoveToPixel(610, 210);
    EXPECT_EQ(AppMode, ModeWaitRelease);
    EXPECT_EQ(InputQuery(InputLeftButton), 1);
    // A right press meanwhile makes both buttons held: circle selection, not a deformation.
    Button(1, 1);
    EXPECT_EQ(AppMode, ModeSelectCircle);
    // Both buttons are released before the plain press-and-release case.
    Button(1, 0);
    Button(0, 0);

    Button(0, 1);
    EXPECT_EQ(AppMode, ModeWaitRelease);
    Button(0, 0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputQuery(InputLeftButton), 0) << "the release is consumed";
}

TEST_F(WindowTest, PressInsideTheViewRotatesUntilRelease)
{
    // Pixel (250, 250) lies inside the 3D view, so a left press there starts rotating it.
    MoveToPixel(250, 250);
    Button(0, 1);
    EXPECT_EQ(AppMode, ModeRotateView);
    MoveToPixel(260, 240);
    EXPECT_EQ(AppMode, ModeRotateView);
    Button(0, 0);
    EXPECT_EQ(AppMode, ModeIdle);
    // The release ends rotation and clears the left button in the table.
    EXPECT_EQ(InputQuery(InputLeftButton), 0);
}

// ---- Keyboard map

TEST_F(WindowTest, ScanCodesMapToSet1Codes)
{
    // Each USB usage id with the set-1 code it must map to.
    struct Case {
        int usb, set1;
    } cases[] = {
        {UsbBackspace, 0x0E}, {UsbSpace, 0x39}, {UsbM, 0x32},   {UsbEsc, 0x01}, {UsbT, 0x14},
        {UsbRight, 0x14D},    {UsbLeft, 0x14B}, {4, 0x1E},      {22, 0x1F},     {7, 0x20},
        {27, 0x2D},           {6, 0x2E},        {92, 0x4B},     {94, 0x4D},     {0, 0},
    };
    // The arrows map to their set-1 codes plus 0x100, while keypad 4 and 6 (USB 92 and 94) give
    // the plain 0x4B and 0x4D; USB 0 maps to 0.
    for (const Case& c : cases)
        EXPECT_EQ(ScanCodeToSet1(c.usb), c.set1) << "usb " << c.usb;
}

TEST_F(WindowTest, BackspaceDeletesTheKeyAtTheCurrentFrameOnce)
{
    const int frame = FrameRange.currentFrame;
    // Tracks are counted from 1 here, and the entry is held by reference so the test sees what the
    // key does to it.
    int32_t& entry = PhonemeTrack[ActiveTrack - 1][frame];
    entry = 35;
    // A key-down with the repeat flag set must leave the entry alone.
    Key(UsbBackspace, 1, 1);
    EXPECT_EQ(entry, 35) << "an auto-repeated key-down does nothing";
    // A fresh key-down removes the key at the current frame.
    Key(UsbBackspace, 1);
    EXPECT_EQ(entry, NoKey);
    Key(UsbBackspace, 0);
}

TEST_F(WindowTest, MFlipsTheSolidPreferenceOnlyWhenIdle)
{
    // The preference is forced to 0 so the first M has a known result.
    solidPreference = 0;
    Key(UsbM, 1);
    EXPECT_EQ(solidPreference, 1);
    // The view's solid flag follows the preference.
    EXPECT_EQ(solidView, 1);
    Key(UsbM, 1, 1);
    EXPECT_EQ(solidPreference, 1) << "held M acts once";
    Key(UsbM, 0);
    Tap(UsbM);
    EXPECT_EQ(solidPreference, 0);
    // In deform mode a full M press and release leaves the preference as it was.
    AppMode = ModeDeform;
    Tap(UsbM);
    EXPECT_EQ(solidPreference, 0);
    AppMode = ModeIdle;
}

TEST_F(WindowTest, FFramesTheViewInBothBuffers)
{
    // The flag is set before each F so the test can see the key clear it, on both press and
    // release.
    InputTable[InputZoomSelected] = 1;
    Key(UsbF, 1);
    EXPECT_EQ(InputTable[InputZoomSelected], 0);
    const int x = OverlayToPixelX(100), y = OverlayToPixelY(256);
    // The same view interior as the harness's ViewInside bounds, in pixels; equal blocks in both
    // buffers show the framed view was drawn into each.
    const int w = OverlayToPixelX(747) - x, h = OverlayToPixelY(952) - y;
    EXPECT_TRUE(ReadBlock(FrontBuffer, x, y, w, h) == ReadBlock(BackBuffer, x, y, w, h));
    InputTable[InputZoomSelected] = 1;
    Key(UsbF, 0);
    EXPECT_EQ(InputTable[InputZoomSelected], 0);
}

TEST_F(WindowTest, EscLeavesThePreviewAndFreesIt)
{
    // A stopped preview with a stored frame in slot 7, the play-forward lamp lit and the preview's
    // status text.
    AppMode = ModePreviewStopped;
    PreviewStore[7].pixels = (uint8_t*)malloc(64);
    InputTable[InputPlayForward] = 1;
    snprintf(statusText, StatusTextSize, "PREVIEW MODE hit <esc> to exit");
    Tap(UsbEsc);
    EXPECT_EQ(AppMode, ModeIdle);
    // Esc frees the stored frame and leaves its slot null.
    EXPECT_EQ(PreviewStore[7].pixels, nullptr);
    EXPECT_EQ(InputTable[InputPlayBackward], 0);
    // Of the transport lamps only Stop is left lit.
    EXPECT_EQ(InputTable[InputStop], 1);
    EXPECT_EQ(InputTable[InputPlayForward], 0);
    EXPECT_STREQ(statusText, "");
    // The editing screen is back.
    EXPECT_EQ(ReadOverlay(FrontBuffer, 100, 995), (Rgb{30, 90, 155}));

    // Esc in modes that do not take it changes nothing.
    for (int32_t mode : {ModeDeform, ModeRotateView, ModeWaitRelease}) {
        // Each of these modes keeps its value across an Esc press.
        AppMode = mode;
        Key(UsbEsc, 1);
        EXPECT_EQ(AppMode, mode);
        Key(UsbEsc, 0);
    }
    AppMode = ModeIdle;
}

// The TEST lamp is lit only in TEST MODE: a T that does not start it, in
// any mode, leaves the lamp dark, and a circle selection that interrupts
// TEST MODE puts it out.
TEST_F(WindowTest, TheTestLampIsNeverLitOutsideTestMode)
{
    // T is pressed in each mode; where it does not start TEST MODE, the lamp and the TEST record
    // must both stay dark.
    for (int32_t mode : {ModeIdle, ModeWaitRelease, ModePlayForward, ModeRotateView, ModeDeform}) {
        SCOPED_TRACE(mode);
        AppMode = mode;
        Key(UsbT, 1);
        if (AppMode != ModeTest) {
            EXPECT_EQ(InputTable[InputTestState], 0);
            // The panel is laid out again so the TEST record's state is checked as the panel would
            // show it.
            LayoutButtonPanel();
            EXPECT_EQ(ButtonPanel.records[PanelTest].state, 0);
        }
        Key(UsbT, 0);
        // After T's release no mode is left in TEST MODE with its lamp lit.
        EXPECT_NE(AppMode, ModeTest);
        EXPECT_EQ(InputTable[InputTestState], 0);
        AppMode = ModeIdle;
    }
    // TEST MODE is entered by hand, then both buttons over the window interrupt it.
    AppMode = ModeTest;
    InputTable[InputTestState] = 1;
    MoveToPixel(400, 300);
    Button(0, 1);
    Button(1, 1);
    EXPECT_EQ(AppMode, ModeSelectCircle);
    EXPECT_EQ(InputTable[InputTestState], 0);
    Button(1, 0);
    Button(0, 0);
    AppMode = ModeIdle;
}

TEST_F(WindowTest, ReleasingTEndsTestMode)
{
    AppMode = ModeTest;
    InputTable[InputTestState] = 1;
    // The left button is marked held so the test can see T's release clear it too.
    InputTable[InputLeftButton] = 1;
    Key(UsbT, 0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputTestState], 0);
    EXPECT_EQ(InputTable[InputLeftButton], 0);
    EXPECT_EQ(ButtonPanel.records[PanelTest].state, 0);
    // The TEST button's face is back to the raised colour of the panel.
    EXPECT_EQ(ReadOverlay(FrontBuffer, 285, 112), (Rgb{210, 210, 211})) << "TEST drawn raised again";
}

// ---- The loop

TEST_F(WindowTest, EveryMessageDrivesTheModeTickWhilePlaying)
{
    // Both buttons held as far as the table knows, but no mouse message:
    // only the loop's own tick can notice.
    InputTable[InputLeftButton] = 1;
    InputTable[InputRightButton] = 1;
    // The key-up of Space stands for any message; in idle mode it leaves the mode unchanged.
    Key(UsbSpace, 0);   // any message
    EXPECT_EQ(AppMode, ModeIdle) << "idle: the loop runs no tick of its own";
    for (int32_t mode : {ModePlayForward, ModePlayBackward, ModePreviewForward}) {
        AppMode = mode;
        Key(UsbSpace, 0);
        // In the play and preview modes the message runs the mode tick, which finds both buttons
        // held and starts circle selection.
        EXPECT_EQ(AppMode, ModeSelectCircle) << "mode " << mode;
    }
    // The table's buttons are cleared so no later message sees them held.
    InputTable[InputLeftButton] = 0;
    InputTable[InputRightButton] = 0;
    AppMode = ModeIdle;
}

TEST_F(WindowTest, ExposeRepaintsTheWholeWindow)
{
    // Both buffers are made black: the back is cleared, swapped to the front, and the new back
    // cleared too.
    ResetOverlay();
    SetColour(0, 0, 0);
    ClearColourBuffer();
    SwapFrame();
    ClearColourBuffer();
    EXPECT_EQ(ReadOverlay(FrontBuffer, 100, 995), (Rgb{0, 0, 0}));
    // The expose message must repaint the banner into both buffers.
    PlatformPushExpose();
    Drain();
    for (Buffer b : {FrontBuffer, BackBuffer})
        EXPECT_EQ(ReadOverlay(b, 100, 995), (Rgb{30, 90, 155}));
}

// ---- Resizing and buffers

TEST_F(WindowTest, ResizeToHeightZeroStoresOne)
{
    // A height of 0 is pushed; the stored height becomes 1 while the width stays 800.
    PlatformPushResize(800, 0);
    Drain();
    EXPECT_EQ(ClientHeight, 1);
    EXPECT_EQ(ClientWidth, 800);
    EXPECT_EQ(ThumbnailsStale, 0) << "the repaint after the resize ran";
    MoveToPixel(10, 0);
    // With one row, pixel row 0 gives Y = 1020 / 1 × (1 − 0) = 1020.
    EXPECT_EQ(InputQuery(InputMouseY), 1020);
}

TEST_F(WindowTest, ARealResizeRescalesEveryPanel)
{
    // The size is asked of the window system, which answers with its own resize message; the loop
    // waits for it at most 200 × 10 ms.
    PlatformSetWindowSize(1296, 1020);
    for (int i = 0; i < 200 && ClientWidth != 1296; i++) {
        Drain();
        PlatformDelay(10);
    }
    ASSERT_EQ(ClientWidth, 1296);
    ASSERT_EQ(ClientHeight, 1020);
    // One more drain runs the repaint that follows the new size.
    Drain();
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        // Pixels, not overlay positions: at 1296 x 1020 the window is close to the overlay's 1304
        // x 1020, so these pixels fall in the banner, the status box and the slider track.
        EXPECT_EQ(ReadPixel(b, 100, 995), (Rgb{30, 90, 155}));
        EXPECT_EQ(ReadPixel(b, 1200, 110), (Rgb{80, 80, 128}));
        EXPECT_EQ(ReadPixel(b, 600, 25), (Rgb{230, 230, 231}));
    }
}

TEST_F(WindowTest, ThumbnailIsCapturedAndRestoredAtItsPlace)
{
    ASSERT_EQ(ClientWidth, 800);
    ASSERT_EQ(ClientHeight, 600);
    const Rgb green = {12, 200, 34};
    ResetOverlay();
    SetColour(green.r, green.g, green.b);
    // The green rectangle is larger than the captured one, so the whole capture is green.
    FillRect(700, 300, 900, 450);
    CaptureThumbnailRect(7, 780, 335, 855, 410);
    const ThumbnailSlot& slot = ThumbnailCache[7];
    ASSERT_NE(slot.pixels, nullptr);
    // The slot holds the block's window pixel position and size at 800 x 600.
    EXPECT_EQ(slot.x, 481);
    EXPECT_EQ(slot.y, 197);
    EXPECT_EQ(slot.width, 46);
    EXPECT_EQ(slot.height, 44);

    // Both buffers black, then the restore puts the block back into both.
    ResetOverlay();
    SetColour(0, 0, 0);
    ClearColourBuffer();
    DrawToFront();
    ClearColourBuffer();
    DrawToBack();
    RestoreThumbnail(7, IntoBothBuffers);
    RestoreThumbnail(9, IntoBothBuffers);   // never captured: draws nothing
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        // The first and last pixels inside (481 + 46 − 1 = 526, 197 + 44 − 1 = 240) are green, and
        // the pixel just outside each edge is black.
        EXPECT_EQ(ReadPixel(b, 481, 197), green);
        EXPECT_EQ(ReadPixel(b, 526, 240), green);
        EXPECT_EQ(ReadPixel(b, 480, 197), (Rgb{0, 0, 0}));
        EXPECT_EQ(ReadPixel(b, 527, 197), (Rgb{0, 0, 0}));
        EXPECT_EQ(ReadPixel(b, 481, 196), (Rgb{0, 0, 0}));
        EXPECT_EQ(ReadPixel(b, 481, 241), (Rgb{0, 0, 0}));
    }
    // A swap does not make it flicker away.
    SwapFrame();
    // Restored into both buffers, the block is still green in each after the swap.
    EXPECT_EQ(ReadPixel(FrontBuffer, 500, 220), green);
    EXPECT_EQ(ReadPixel(BackBuffer, 500, 220), green);
}

TEST_F(WindowTest, SwapExchangesTheBuffersAndClearFollowsTheColour)
{
    ResetOverlay();
    // A clear fills the back buffer with the colour last set.
    SetColour(210, 210, 211);
    ClearColourBuffer();
    EXPECT_EQ(ReadPixel(BackBuffer, 5, 5), (Rgb{210, 210, 211}));
    SetColour(1, 2, 3);
    // The front is cleared in a different colour, then drawing goes back to the back buffer.
    DrawToFront();
    ClearColourBuffer();
    DrawToBack();
    EXPECT_EQ(ReadPixel(FrontBuffer, 5, 5), (Rgb{1, 2, 3}));
    SwapFrame();
    // The swap exchanges the two colours between the buffers.
    EXPECT_EQ(ReadPixel(FrontBuffer, 5, 5), (Rgb{210, 210, 211}));
    EXPECT_EQ(ReadPixel(BackBuffer, 5, 5), (Rgb{1, 2, 3}));
}

TEST_F(WindowTest, ViewRegionAndCircleFollowTheConversions)
{
    // The viewport origin 59, 148 equals 97 × 800 / 1304 = 59.5 and 253 × 600 / 1020 = 148.8, each
    // rounded down.
    SetViewRegion(97, 750, 253, 955);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 59);
    EXPECT_EQ(viewport[1], 148);
    ResetOverlay();
    float before[4][4], after[4][4];
    ReadModelview(before);
    // A rotation about the axis letter 'w' leaves the modelview matrix as it was.
    Rotate(30, 'w');
    ReadModelview(after);
    EXPECT_EQ(memcmp(before, after, sizeof before), 0);

    // The selection circle is drawn in overlay units around where both
    // buttons came down, and cut off at the view's edge.
    struct Box {
        // The box starts empty, so the first circle pixel found sets every side.
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    };
    auto circleAt = [](float x, float y, float radius) {
        // The state of a circle selection with both buttons held, set directly; the view is then
        // set up and drawn.
        AppMode = ModeSelectCircle;
        InputTable[InputLeftButton] = InputTable[InputRightButton] = 1;
        SelectCentre[0] = x;
        SelectCentre[1] = y;
        SelectRadius = radius;
        SetupView();
        DrawView();
        // Drawing the view leaves no circle waiting to be drawn.
        EXPECT_EQ(circlePending, 0);
        AppMode = ModeIdle;
        InputTable[InputLeftButton] = InputTable[InputRightButton] = 0;
        const std::vector<Rgb> window = ReadBlock(FrontBuffer, 0, 0, ClientWidth, ClientHeight);
        Box box;
        for (int py = 0; py < ClientHeight; py++)
            for (int px = 0; px < ClientWidth; px++)
                if (window[(size_t)py * ClientWidth + px] == Rgb{155, 155, 255}) {
                    box = {std::min(box.x0, px), std::min(box.y0, py), std::max(box.x1, px), std::max(box.y1, py)};
                }
        return box;
    };
    // A circle of radius 100 about (400, 600) spans overlay 300..500 across and 500..700 up,
    // within one pixel.
    Box box = circleAt(400, 600, 100);
    EXPECT_NEAR(box.x0, OverlayToPixelX(300), 1);
    EXPECT_NEAR(box.x1, OverlayToPixelX(500), 1);
    EXPECT_NEAR(box.y0, OverlayToPixelY(500), 1);
    EXPECT_NEAR(box.y1, OverlayToPixelY(700), 1);
    EXPECT_NE(ReadOverlay(FrontBuffer, 400, 600), (Rgb{155, 155, 255})) << "a ring, not a disc";
    // Centred at x 120 the circle would reach x 20, but it is cut at the view's left edge, x 97.
    box = circleAt(120, 600, 100);
    EXPECT_EQ(box.x0, OverlayToPixelX(97)) << "cut at the view's left edge";
    EXPECT_NEAR(box.x1, OverlayToPixelX(220), 1);
    EXPECT_NEAR(box.y1, OverlayToPixelY(700), 1);
}

// ---- Text

// The rightmost column of dark ink in a strip of the back buffer.
static int InkRight(const std::vector<Rgb>& row, int w, int h)
{
    // −1 means no pixel in the strip has red below 128.
    int right = -1;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            if (row[(size_t)y * w + x].r < 128 && x > right)
                right = x;
    return right;
}

TEST_F(WindowTest, TextKeepsTheWidthOfSpaces)
{
    auto inkWidth = [](const char* s) {
        // A white strip with black text drawn at overlay (100, 430); 300 x 40 pixels are read from
        // overlay (100, 400).
        ResetOverlay();
        SetColour(255, 255, 255);
        FillRect(0, 400, 1296, 500);
        SetColour(0, 0, 0);
        SetTextPosition(100, 430);
        DrawText(s);
        const int x = OverlayToPixelX(100), y = OverlayToPixelY(400);
        std::vector<Rgb> block = ReadBlock(BackBuffer, x, y, 300, 40);
        return InkRight(block, 300, 40);
    };
    const int tight = inkWidth("II");
    const int spaced = inkWidth("I I");
    ASSERT_GT(tight, 0) << "glyphs are drawn (font: " << PlatformFontFile() << ")";
    // The gap between the I's adds at least 3 pixels to the ink's right end.
    EXPECT_GE(spaced - tight, 3) << "a space advances the text";
    EXPECT_EQ(inkWidth(""), -1);
    // Code 255 and the empty string leave no ink, while code 128 draws a glyph.
    EXPECT_EQ(inkWidth("\xff"), -1) << "code 255 has no glyph";
    EXPECT_GT(inkWidth("\x80"), 0) << "codes 128..159 are cp1252 (the euro sign)";
}

// ---- Timer and exit

TEST_F(WindowTest, FrameTimerKeepsAtMostOneEventWaiting)
{
    // The queue is emptied first, so only timer events can be counted.
    Drain();
    SetFrameTimer(2);
    // After 120 ms only one tick may be waiting.
    PlatformDelay(120);
    int ticks = 0;
    PlatformEvent e;
    while (PlatformPollEvent(&e))
        ticks += e.kind == EventTimer;
    EXPECT_EQ(ticks, 1);
    // It keeps running after the pending tick was taken.
    PlatformDelay(30);
    ticks = 0;
    while (PlatformPollEvent(&e))
        ticks += e.kind == EventTimer;
    EXPECT_EQ(ticks, 1);
    // After the timer is stopped, anything already queued is drained, and no tick may arrive in
    // the next 30 ms.
    KillFrameTimer();
    PlatformDelay(20);
    while (PlatformPollEvent(&e)) {
    }
    PlatformDelay(30);
    ticks = 0;
    while (PlatformPollEvent(&e))
        ticks += e.kind == EventTimer;
    EXPECT_EQ(ticks, 0);
}

TEST_F(WindowTest, QuitMessageEndsTheLoop)
{
    // The quit message must end pumping with PumpQuit instead of PumpHandled.
    PlatformPushQuit();
    PumpResult r;
    do
        r = PumpOneEvent(false);
    while (r == PumpHandled);
    EXPECT_EQ(r, PumpQuit);
}

TEST(WindowProgram, ClosingTheWindowExitsWithZero)
{
    // The program starts with no arguments.
    TavrinProcess program = StartTavrin({});
    ASSERT_TRUE(program.Started()) << program.StartError();
    // However slowly it starts, the window comes up (or the program ends);
    // the minute is only there so a program that hangs fails instead.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (program.Running() && !ProgramWindowShown(program.Pid()) && std::chrono::steady_clock::now() < giveUp)
        usleep(20 * 1000);
    // If the program ended, its error output is shown.
    ASSERT_TRUE(program.Running()) << program.Wait().err;
    ASSERT_TRUE(ProgramWindowShown(program.Pid())) << "no window after a minute";
    // SDL turns the termination request into the same quit event as the close box.
    program.Kill(SIGTERM);
    const TavrinResult run = program.Wait();
    // Ending on the termination request must be a normal exit with status 0, not death by the
    // signal.
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST(WindowProgram, MissingWindowProgramIsReportedWithStatusOne)
{
    // The command line alone in a folder, without the window program beside it.
    char dirTemplate[] = "/tmp/tavrin-alone-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    // Only the command-line binary is copied into the fresh folder.
    std::filesystem::copy_file(TAVRIN_BINARY, dir + "/tavrin");
    for (const char* arguments : {"", " --demo"}) {
        // The paths are quoted, and error output goes to a file in the folder to be compared.
        const std::string command = "'" + dir + "/tavrin'" + arguments + " 2>'" + dir + "/err'";
        const int status = system(command.c_str());
        // The shell's status must be a normal exit, with exit code 1, with and without --demo.
        ASSERT_TRUE(WIFEXITED(status)) << arguments;
        EXPECT_EQ(WEXITSTATUS(status), 1) << arguments;
        std::ifstream errFile(dir + "/err");
        std::stringstream err;
        err << errFile.rdbuf();
        // The message names the window program's full expected path beside the copied command.
        EXPECT_EQ(err.str(), "tavrin: cannot start the window program " + dir +
                                 "/tavrin-window: No such file or directory\n") << arguments;
    }
    // The temporary folder is removed with everything in it.
    std::filesystem::remove_all(dir);
}
