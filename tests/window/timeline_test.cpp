// The strip as a timeline on the demo head, driven by mouse and keys: a
// click goes to a frame, a key is dragged along its track (stopped by its
// neighbour, put back by Esc), several keys are picked and shifted, copied
// and pasted, the whole take is drawn at once, and undo and redo step
// through mixed edits.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/anim/timeline.h"
#include "core/base/frames.h"
#include "core/mesh/mesh_store.h"
#include "core/time/sound.h"
#include "window/draw/boxes.h"
#include "window/panels/phoneme_strip.h"
#include "window/steps/commands.h"
#include "window/screen/screen.h"
#include "window/steps/deform_tools.h"
#include "window/steps/sound_track.h"
#include "window/wav_bytes.h"
#include "window_harness.h"

namespace {

// USB usage ids of the keys the timeline uses.
enum {
    UsbC = 6, UsbV = 25, UsbY = 28, UsbZ = 29, UsbLeftBracket = 47, UsbRightBracket = 48, UsbBackslash = 49,
    UsbHome = 74, UsbEnd = 77, UsbDelete = 76, UsbLeftCtrl = 224, UsbLeftShift = 225,
};

const Rgb KeySquare = {55, 55, 50};
const Rgb Picked = {StripPicked.r, StripPicked.g, StripPicked.b};
const Rgb Black = {0, 0, 0};
const Rgb Wave = {StripWave.r, StripWave.g, StripWave.b};

std::vector<Vec3f> Shown() { return std::vector<Vec3f>(DisplaySlot(), DisplaySlot() + vertexCount); }

bool SameBits(const std::vector<Vec3f>& a, const std::vector<Vec3f>& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(Vec3f)) == 0;
}

// The head of frame f as the animation gives it, the display left as found.
std::vector<Vec3f> HeadOfFrame(int f)
{
    const std::vector<Vec3f> keep = Shown();
    const int32_t current = FrameRange.currentFrame;
    EvaluateFrame(f);
    const std::vector<Vec3f> head = Shown();
    memcpy(DisplaySlot(), keep.data(), keep.size() * sizeof(Vec3f));
    FrameRange.currentFrame = current;
    return head;
}

class Timeline : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(LoadDemoAtStart()) << statusText;
        ClearPhonemes();
        ClearKeySelection();
        Clipboard.keys.clear();
        ActiveTrack = 1;
        ResetStripZoom();
        ClearEditHistory();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        ClearPhonemes();
        ClearKeySelection();
        ResetStripZoom();
        soundDevice = PlatformSoundDevice;
        SoundLoaded = 0;
        FrameRange = {1, 1, MaxFrame};
        FrameRate = 30;
    }

    // Puts keys on a track and shows frame `current` with them.
    static void Keys(int track, std::initializer_list<std::pair<int, int>> keys, int current)
    {
        for (auto [f, pose] : keys) PhonemeTrack[track - 1][f] = pose;
        FrameRange.currentFrame = current;
        RebuildKeyLists();
        FullRedraw();
    }
    static int Baseline(int track) { return track == 1 ? StripTrack1Baseline : StripTrack2Baseline; }
    // The mouse onto where the strip draws x (the mouse reports x a little
    // further right than it is drawn).
    static void MoveToDrawn(double x, int y)
    {
        MoveToPixel(OverlayToPixelX(x + 0.5), ToPixel(0, y).y);
    }
    static void PressOnFrame(int f, int track)
    {
        MoveToDrawn(StripFrameX(f), Baseline(track));
        Left(1);
    }
    static void ClickFrame(int f, int track)
    {
        PressOnFrame(f, track);
        Left(0);
    }
    static void WithKey(int modifier, int key)
    {
        Key(modifier, 1);
        Tap(key);
        Key(modifier, 0);
    }
    // The key square of track at frame f, in both buffers.
    static void ExpectSquareAt(int f, int track, Rgb colour = KeySquare)
    {
        for (Buffer b : {FrontBuffer, BackBuffer})
            EXPECT_EQ(ReadOverlay(b, (int)std::lround(StripFrameX(f)), Baseline(track)), colour)
                << "frame " << f << (b == FrontBuffer ? ", front" : ", back");
    }
    static void ExpectNoSquareAt(int f, int track)
    {
        for (Buffer b : {FrontBuffer, BackBuffer}) {
            const Rgb c = ReadOverlay(b, (int)std::lround(StripFrameX(f)), Baseline(track));
            EXPECT_FALSE(c == KeySquare || c == Picked) << "frame " << f;
        }
    }
};

// A click between keys makes its frame current: the head, the strip and the
// number box follow, and the frame's sound is heard as the scrub plays it.
TEST_F(Timeline, AClickGoesToTheFrame)
{
    Keys(1, {{20, 35}}, 10);
    std::vector<std::string> calls;
    static std::vector<std::string>* log = &calls;
    soundDevice = {[] { log->push_back("stop"); }, [](int32_t ms) { log->push_back("seek " + std::to_string(ms)); },
                   [](int32_t ms) { log->push_back("playTo " + std::to_string(ms)); }, [] { return (int32_t)0; }};

    ClickFrame(14, 2);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(FrameRange.currentFrame, 14);
    EXPECT_TRUE(SameBits(Shown(), HeadOfFrame(14)));
    EXPECT_STREQ(ButtonPanel.records[PanelKnob].label, "014");
    ASSERT_GE(calls.size(), 2u);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "seek " + std::to_string(FrameToMs(14))), calls.end());
    // The strip is centred on the new frame: the key six cells right of the middle.
    EXPECT_DOUBLE_EQ(StripFrameX(20), StripX0 + StripCellPitch * (StripCurrentCell + 6));
    ExpectSquareAt(20, 1);
    EXPECT_EQ(PhonemeTrack[0][20], 35) << "a click keys nothing";
}

// A key dragged two cells lands two frames on, in the track and on the
// screen, with the head showing the frame under the mouse; dragged further
// it stops beside its neighbour, and Esc puts it back.
TEST_F(Timeline, AKeyDraggedAlongItsTrackStopsBesideItsNeighbourAndEscPutsItBack)
{
    Keys(1, {{20, 35}, {24, 40}}, 20);
    const double pitchPixels = StripCellPitch * ClientWidth / 1296.0;
    PressOnFrame(20, 1);
    ASSERT_EQ(AppMode, ModeKeyDrag);
    EXPECT_TRUE(KeyIsSelected(1, 20));
    const Pixel at = mouse;
    MoveToPixel(at.x + (int)std::lround(2 * pitchPixels), at.y);
    EXPECT_EQ(PhonemeTrack[0][22], 35);
    EXPECT_EQ(PhonemeTrack[0][20], NoKey);
    EXPECT_EQ(FrameRange.currentFrame, 22);
    EXPECT_TRUE(SameBits(Shown(), HeadOfFrame(22)));
    // Five cells: the neighbour at 24 stops the key at 23; the head shows
    // the frame under the mouse.
    MoveToPixel(at.x + (int)std::lround(5 * pitchPixels), at.y);
    EXPECT_EQ(PhonemeTrack[0][23], 35);
    EXPECT_EQ(PhonemeTrack[0][24], 40);
    EXPECT_EQ(FrameRange.currentFrame, 25);
    Left(0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(PhonemeTrack[0][23], 35);
    EXPECT_TRUE(SameBits(Shown(), HeadOfFrame(25)));
    ExpectSquareAt(23, 1, Picked);
    ExpectNoSquareAt(20, 1);

    // Back four frames, then Esc: everything as it was.
    const int steps = EditStepCount();
    PressOnFrame(23, 1);
    MoveToPixel(mouse.x - (int)std::lround(4 * pitchPixels), mouse.y);
    EXPECT_EQ(PhonemeTrack[0][19], 35);
    Tap(UsbEsc);
    EXPECT_EQ(AppMode, ModeWaitRelease);
    EXPECT_EQ(PhonemeTrack[0][23], 35);
    EXPECT_EQ(PhonemeTrack[0][19], NoKey);
    EXPECT_EQ(FrameRange.currentFrame, 23);
    Left(0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_TRUE(SameBits(Shown(), HeadOfFrame(23)));
    ExpectSquareAt(23, 1, Picked);
    EXPECT_EQ(EditStepCount(), steps) << "the cancelled drag is no step";

    // Dragged far to the left, a key stops at frame 1.
    Keys(2, {{3, 45}}, 3);
    PressOnFrame(3, 2);
    MoveToPixel(mouse.x - (int)std::lround(3 * pitchPixels), mouse.y);
    Left(0);
    EXPECT_EQ(PhonemeTrack[1][1], 45);
    EXPECT_EQ(ActiveTrack, 2) << "the key's track is the one keyed on now";
    EXPECT_STREQ(statusText, "keying track 2");
}

// Shift-click picks a second key, and the drag of one moves both; Ctrl+C and
// Ctrl+V put them down again at the current frame; a Shift-drag over the
// strip picks the keys it spans; Delete takes the picked keys away.
TEST_F(Timeline, PickedKeysShiftTogetherAndPasteAtTheCurrentFrame)
{
    Keys(1, {{10, 35}, {14, 40}, {30, 41}}, 14);
    const double pitchPixels = StripCellPitch * ClientWidth / 1296.0;
    ClickFrame(10, 1);
    Key(UsbLeftShift, 1);
    ClickFrame(14, 1);
    Key(UsbLeftShift, 0);
    EXPECT_EQ(Selection.count, 2);
    ExpectSquareAt(10, 1, Picked);
    PressOnFrame(14, 1);
    MoveToPixel(mouse.x + (int)std::lround(3 * pitchPixels), mouse.y);
    Left(0);
    std::vector<int> keyed;
    for (int f = 1; f <= 40; f++)
        if (PhonemeTrack[0][f] >= 0) keyed.push_back(f * 100 + PhonemeTrack[0][f]);
    EXPECT_EQ(keyed, (std::vector<int>{1335, 1740, 3041}));

    WithKey(UsbLeftCtrl, UsbC);
    EXPECT_STREQ(statusText, "2 keys copied");
    ClickFrame(FrameRange.currentFrame + 6, 2);   // frame 23, on track 1 still
    ASSERT_EQ(FrameRange.currentFrame, 23);
    WithKey(UsbLeftCtrl, UsbV);
    EXPECT_EQ(PhonemeTrack[0][23], 35);
    EXPECT_EQ(PhonemeTrack[0][27], 40);
    EXPECT_EQ(PhonemeTrack[0][30], 41);
    EXPECT_EQ(PhonemeTrack[1][23], NoKey);
    ExpectSquareAt(27, 1, Picked);

    // Shift and a drag from frame 28 to 31 over track 2's row: adds the key
    // at 30 of the active track, track 1, to the two pasted.
    MoveToDrawn(StripFrameX(28), StripTrack2Baseline);
    Key(UsbLeftShift, 1);
    Left(1);
    ASSERT_EQ(AppMode, ModeKeySpan);
    MoveToDrawn(StripFrameX(31), StripTrack2Baseline);
    Left(0);
    Key(UsbLeftShift, 0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(Selection.track, 1);
    EXPECT_EQ(Selection.count, 3);
    ExpectSquareAt(30, 1, Picked);
    Tap(UsbDelete);
    for (int f : {23, 27, 30}) EXPECT_EQ(PhonemeTrack[0][f], NoKey) << f;
    EXPECT_EQ(PhonemeTrack[0][13], 35);
    EXPECT_EQ(Selection.count, 0);
}

// [ and ] go from key to key of the active track, Home and End to the ends
// of the range.
TEST_F(Timeline, BracketsHomeAndEndMoveThroughTheKeys)
{
    FrameRange = {1, 5, 200};
    Keys(1, {{12, 35}, {40, 40}}, 20);
    Keys(2, {{30, 45}}, 20);
    struct Step {
        int key, frame;
    } steps[] = {{UsbRightBracket, 40}, {UsbRightBracket, 40}, {UsbLeftBracket, 12}, {UsbEnd, 200}, {UsbHome, 5}};
    for (const Step& s : steps) {
        Tap(s.key);
        EXPECT_EQ(FrameRange.currentFrame, s.frame);
        EXPECT_TRUE(SameBits(Shown(), HeadOfFrame(s.frame))) << s.frame;
    }
    EXPECT_STREQ(statusText, "No key after this frame on track 1") << "the second ]";
}

// A 300-frame take at the whole range: every key is drawn, labels that would
// run into the next are shortened or left out, and the sound is drawn from
// one end of the strip to the other.
TEST_F(Timeline, TheWholeTakeAtOnce)
{
    const std::string path = folder + "/ten.wav";
    std::vector<int16_t> samples(80000);
    for (size_t i = 0; i < samples.size(); i++) samples[i] = (int16_t)(i % 2 ? 9000 : -9000);
    std::ofstream(path, std::ios::binary) << Wav16(8000, samples);
    QueueDialogAnswer(path.c_str());
    Choose("GET", "Audio file");
    ASSERT_EQ(FrameRange.endFrame, 299);
    FrameRange = {1, 1, 300};
    std::vector<int> frames;
    for (int f = 3; f <= 297; f += 7) frames.push_back(f);
    for (size_t k = 0; k < frames.size(); k++) PhonemeTrack[0][frames[k]] = k % 3 ? 45 : 33;   // "BIG AH", "AH"
    // Every other key picked: its label is blue, its neighbours' black, so a
    // label that ran into the next would show in the wrong colour there.
    for (size_t k = 0; k < frames.size(); k += 2) SelectKey(1, frames[k]);
    Keys(1, {}, 150);
    Tap(UsbBackslash);
    ASSERT_FALSE(StripAtFirstZoom());
    EXPECT_NEAR(StripFrameX(1), StripFramesX0, 0.01);
    EXPECT_NEAR(StripFrameX(300), StripFramesX1, 0.01);

    for (Buffer b : {FrontBuffer, BackBuffer}) {
        SCOPED_TRACE(b == FrontBuffer ? "front" : "back");
        int labelled = 0;
        for (size_t k = 0; k < frames.size(); k++) {
            const int x = (int)std::lround(StripFrameX(frames[k]));
            EXPECT_EQ(ReadOverlay(b, x, StripTrack1Baseline), k % 2 ? KeySquare : Picked) << "key at " << frames[k];
            // The territory of this label: from where it starts to where the next starts.
            const int from = x - 5, to = k + 1 < frames.size() ? (int)std::lround(StripFrameX(frames[k + 1])) - 5 : StripX1;
            const Rgb mine = k % 2 ? Black : Picked, other = k % 2 ? Picked : Black;
            labelled += CountColour(b, from, StripTrack1Label - 4, to, StripTrack1Label + 26, mine) > 0;
            EXPECT_EQ(CountColour(b, from, StripTrack1Label - 4, to, StripTrack1Label + 26, other), 0)
                << "a label runs into the one of frame " << frames[k];
        }
        EXPECT_GT(labelled, (int)frames.size() / 2) << "most keys keep a label, shortened";
        // The sound in every tenth of the range.
        for (int part = 0; part < 10; part++) {
            const int x0 = (int)StripFrameX(1 + 30 * part), x1 = (int)StripFrameX(30 + 30 * part);
            EXPECT_GT(CountColour(b, x0, StripY0, x1, StripY1, Wave), 20) << "part " << part;
        }
    }
    // The wheel zooms back in about the frame under the mouse, and \ returns
    // to the first zoom around the current frame.
    const double under = StripFrameX(200);
    MoveToDrawn(under, StripTrack1Baseline);
    PlatformPushWheel(3);
    Drain();
    EXPECT_GT(StripView.pitch, (StripFramesX1 - StripFramesX0) / 299.0 * 2);
    EXPECT_NEAR(StripFrameX(200), under, StripView.pitch + 1) << "frame 200 stays under the mouse";
    Tap(UsbBackslash);
    EXPECT_TRUE(StripAtFirstZoom());
    EXPECT_DOUBLE_EQ(StripFrameX(150), StripX0 + StripCellPitch * StripCurrentCell);
}

}  // namespace

namespace {

// What an undo or redo must bring back: the keys, the head shown and the frame.
struct Moment {
    std::vector<int32_t> tracks;
    std::vector<Vec3f> head;
    int32_t frame;
};

Moment Now()
{
    return {std::vector<int32_t>(&PhonemeTrack[0][0], &PhonemeTrack[0][0] + 2 * TrackFrameCount), Shown(),
            FrameRange.currentFrame};
}

::testing::AssertionResult Same(const Moment& want)
{
    const Moment now = Now();
    if (now.tracks != want.tracks) return ::testing::AssertionFailure() << "the keys differ";
    if (now.frame != want.frame)
        return ::testing::AssertionFailure() << "frame " << now.frame << " instead of " << want.frame;
    if (!SameBits(now.head, want.head)) return ::testing::AssertionFailure() << "the head differs";
    return ::testing::AssertionSuccess();
}

// Key, move, paste, sculpt stroke and delete, then undo back through all
// five and redo forward again, each step exactly the keys, head and frame
// from before (undo) or after (redo) its edit.
TEST_F(Timeline, UndoAndRedoStepThroughMixedEdits)
{
    Keys(1, {}, 20);
    std::vector<Moment> before, after;
    const PanelButton& pose35 = PoseTable[35];

    before.push_back(Now());   // a key from the pose panel
    MoveTo((int)pose35.x0 + 37, (int)pose35.y0 + 25);
    Left(1);
    Left(0);
    ASSERT_EQ(PhonemeTrack[0][20], 35);
    after.push_back(Now());

    before.push_back(Now());   // moved two frames on
    PressOnFrame(20, 1);
    MoveToDrawn(StripFrameX(22), StripTrack1Baseline);
    Left(0);
    ASSERT_EQ(PhonemeTrack[0][22], 35);
    after.push_back(Now());

    ClickFrame(22, 1);         // picked and copied, then pasted at frame 30
    WithKey(UsbLeftCtrl, UsbC);
    ClickFrame(30, 2);
    before.push_back(Now());
    WithKey(UsbLeftCtrl, UsbV);
    ASSERT_EQ(PhonemeTrack[0][30], 35);
    after.push_back(Now());

    before.push_back(Now());   // a stroke of the brush on the face
    MoveTo(440, 640);
    Left(1);
    Button(1, 1);
    ASSERT_EQ(AppMode, ModeSelectCircle);
    for (int r = 4; r <= 60; r += 8) MoveTo(440 + r, 640);
    Button(1, 0);
    Left(0);
    MoveTo(440, 640);
    Button(1, 1);
    ASSERT_EQ(AppMode, ModeDeform);
    MoveTo(460, 650);
    MoveTo(480, 660);
    Button(1, 0);
    ASSERT_EQ(AppMode, ModeIdle);
    ASSERT_FALSE(SameBits(Shown(), before.back().head)) << "the stroke moved nothing";
    after.push_back(Now());

    before.push_back(Now());   // the pasted key, still picked, deleted
    ASSERT_TRUE(KeyIsSelected(1, 30));
    Tap(UsbDelete);
    ASSERT_EQ(PhonemeTrack[0][30], NoKey);
    after.push_back(Now());

    for (int k = 4; k >= 0; k--) {
        WithKey(UsbLeftCtrl, UsbZ);
        EXPECT_TRUE(Same(before[k])) << "undo of edit " << k << ": " << statusText;
    }
    EXPECT_EQ(RedoStepCount(), 5);
    for (int k = 0; k < 5; k++) {
        if (k % 3 == 0) {
            Key(UsbLeftShift, 1);
            WithKey(UsbLeftCtrl, UsbZ);
            Key(UsbLeftShift, 0);
        } else if (k % 3 == 1) {
            WithKey(UsbLeftCtrl, UsbY);
        } else {
            Choose("EDIT", "redo");
        }
        EXPECT_TRUE(Same(after[k])) << "redo of edit " << k << ": " << statusText;
    }
    EXPECT_NE(std::string(statusText).find("Redid delete"), std::string::npos) << statusText;
    WithKey(UsbLeftCtrl, UsbY);
    EXPECT_STREQ(statusText, "Nothing to redo");
    // A new edit after an undo forgets what could be redone.
    WithKey(UsbLeftCtrl, UsbZ);
    ClickFrame(40, 2);
    MoveTo((int)pose35.x0 + 37, (int)pose35.y0 + 25);
    Left(1);
    Left(0);
    EXPECT_EQ(RedoStepCount(), 0);
}

}  // namespace
