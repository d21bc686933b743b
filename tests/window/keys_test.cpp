// The keys a desktop user tries first: Ctrl+O, Ctrl+S, Space, the mouse wheel
// over the head, the front and side views, and the card that lists them.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/formats/demo_files.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "window/steps/commands.h"
#include "window_harness.h"

namespace {

// Fixture helpers that send keys as chords and read back files and whole-window pictures for the
// tests below.
class Keys : public WindowTest {
protected:
    // Holds left Ctrl only around the single Tap, so the key arrives as a Ctrl chord and Ctrl is
    // released before the next step.
    static void CtrlKey(int usb)
    {
        Key(UsbLeftCtrl, 1);
        Tap(usb);
        Key(UsbLeftCtrl, 0);
    }
    // Reads in binary so the "\r\n" line ends survive for the searches below. A file that cannot
    // be opened gives an empty string, so find returns npos.
    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads the client area at the current ClientWidth and ClientHeight, so the picture follows
    // the window's present size.
    static std::vector<Rgb> Window(Buffer b) { return ReadBlock(b, 0, 0, ClientWidth, ClientHeight); }
};

TEST_F(Keys, CtrlOOpensASceneAndCtrlSSavesItBackWithoutAsking)
{
    char why[ReasonSize];
    // On failure, why holds the reason, and the assertion prints it.
    ASSERT_TRUE(WriteDemoFiles((folder + "/work").c_str(), DemoIntoUserFolder, why, sizeof why)) << why;
    // The answer is queued before Ctrl+O, so the open dialog takes this path instead of waiting
    // for a person.
    QueueDialogAnswer((folder + "/work/talk.scene").c_str());
    CtrlKey(UsbO);
    EXPECT_GT(vertexCount, 1000);
    EXPECT_EQ(PhonemeTrack[0][2], 34);
    EXPECT_STREQ(CurrentSceneFile(), (folder + "/work/talk.scene").c_str());

    // Edits frame 5 so the save must carry a change. The search below expects that sample as a
    // CRLF-ended "p 5 40" line.
    PhonemeTrack[0][5] = 40;
    CtrlKey(UsbS);
    // Ctrl+O used the only queued answer; the count must still be zero after the save.
    EXPECT_EQ(QueuedDialogAnswers(), 0);
    EXPECT_NE(ReadAll(folder + "/work/talk.scene").find("\r\np 5 40\t\t SS\r\n"), std::string::npos)
        << "saved to the scene it came from";
    // S alone is still the stop key, not a save.
    PhonemeTrack[0][6] = 41;
    // A plain S on frame 6's new value must leave the file without a "p 6 41" line.
    Tap(UsbS);
    EXPECT_EQ(ReadAll(folder + "/work/talk.scene").find("\r\np 6 41"), std::string::npos);
}

TEST_F(Keys, CtrlSAsksForANameTheFirstTime)
{
    PhonemeTrack[0][5] = 40;
    // The name is given without an extension; the search below reads first.scene.
    QueueDialogAnswer((folder + "/first").c_str());
    CtrlKey(UsbS);
    EXPECT_EQ(QueuedDialogAnswers(), 0);
    EXPECT_NE(ReadAll(folder + "/first.scene").find("\r\np 5 40\t\t SS\r\n"), std::string::npos);
    // After the dialog, the Ctrl flag must read released, so a later key is not taken as part of a
    // chord.
    EXPECT_EQ(InputTable[InputCtrlHeld], 0);
}

TEST_F(Keys, SpacePlaysAndStops)
{
    // An end frame past the start gives playback a range to run in.
    FrameRange.endFrame = 50;
    Tap(UsbSpace);
    EXPECT_EQ(AppMode, ModePlayForward);
    EXPECT_EQ(InputTable[InputPlayForward], 1);
    Tap(UsbSpace);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputStop], 1);
}

TEST_F(Keys, TheWheelOverTheHeadZoomsAndElsewhereDoesNothing)
{
    // A fixture model gives the view something to draw, so the pixel counts can grow.
    GetModel(TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo");
    const float scale = viewScale;
    const int drawn = DrawnViewPixels();
    // Overlay (420, 600) lies inside the 3D view, which spans about 97..750 across.
    MoveTo(420, 600);
    PlatformPushWheel(2);
    Drain();
    // Each wheel notch multiplies the scale by 1.15; two notches from 1.0 give 1.3225, with a
    // tolerance of one part in ten thousand.
    EXPECT_NEAR(viewScale, scale * 1.15f * 1.15f, scale * 1e-4);
    EXPECT_GT(DrawnViewPixels(FrontBuffer), drawn);
    // Equal buffers mean the zoomed picture reached both buffers.
    EXPECT_EQ(DrawnViewPixels(FrontBuffer), DrawnViewPixels(BackBuffer));
    // Two notches the other way divide the scale back to its start.
    PlatformPushWheel(-2);
    Drain();
    EXPECT_NEAR(viewScale, scale, scale * 1e-4);
    // Over the pose panel the wheel is no zoom.
    MoveTo(1000, 600);
    PlatformPushWheel(3);
    Drain();
    EXPECT_NEAR(viewScale, scale, scale * 1e-4);
}

TEST_F(Keys, OneAndThreeShowTheFrontAndTheSide)
{
    GetModel(TAVRIN_SHARED_FIXTURES "/lwob/java3d_redcone.lwo");
    // Off-axis values make sure the key sets both angles rather than leaving them as they were.
    viewYaw = 30;
    viewPitch = 20;
    Tap(Usb3);
    EXPECT_EQ(viewYaw, 90);
    EXPECT_EQ(viewPitch, 0);
    const std::vector<Rgb> side = ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
    EXPECT_TRUE(side == ReadOverlayRect(BackBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1));
    Tap(Usb1);
    EXPECT_EQ(viewYaw, 180);
    EXPECT_EQ(viewPitch, 0);
    // The front view at yaw 180 must give a picture that differs from the side.
    EXPECT_FALSE(side == ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1));
}

TEST_F(Keys, TheHelpCardStaysUntilTheNextKeyOrClick)
{
    // The picture before any card, to tell a shown card from the plain window.
    const std::vector<Rgb> plain = Window(FrontBuffer);
    // Captureless lambdas convert to the plain function pointers kept in show and dismiss.
    struct Case {
        const char* name;
        void (*show)();
        void (*dismiss)();
    } cases[] = {
        {"F1, then a key", [] { Tap(UsbF1); }, [] { Tap(UsbD); }},
        {"?, then a click", [] { Tap(UsbSlash); }, [] { MoveTo(420, 600); Left(1); Left(0); }},
        {"the VIEW item, then a key", [] { Choose("VIEW", "keys and mouse (?)"); }, [] { Tap(UsbSpace); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        EXPECT_EQ(helpShown, 1);
        const std::vector<Rgb> card = Window(FrontBuffer);
        EXPECT_FALSE(card == plain);
        // It stays over mouse moves and the loop's own messages.
        MoveTo(900, 500);
        EXPECT_TRUE(card == Window(FrontBuffer));
        c.dismiss();
        EXPECT_EQ(helpShown, 0);
        // The key or click that closed the card did nothing else.
        EXPECT_EQ(AppMode, ModeIdle);
        EXPECT_EQ(InputTable[InputPlayForward], 0);
        // The view must not have turned on the dismissing key or click.
        EXPECT_EQ(viewYaw, 180);
        // Equal buffers show the card is gone from the front buffer as well.
        EXPECT_TRUE(Window(FrontBuffer) == Window(BackBuffer));
    }
}

}  // namespace
