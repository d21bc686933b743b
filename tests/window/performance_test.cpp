// Acting a performance on the demo head: recording channel 1 from a mouse
// path while the voice plays, Esc in the middle of a take, and TEST MODE from
// the T key and from the TEST button.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim/recording.h"
#include "core/base/frames.h"
#include "core/base/status.h"
#include "window/draw/boxes.h"
#include "window/panels/pose_panel.h"
#include "core/mesh/mesh_store.h"
#include "core/sculpt/edit_history.h"
#include "core/time/sound.h"
#include "window/view/view.h"
#include "window/steps/commands.h"
#include "window/steps/sound_track.h"
#include "window_harness.h"

namespace {

const float Untouched = 7.0f;   // a sample value no pad position gives

class Performance : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(LoadDemoAtStart()) << statusText;
        for (PerformanceChannel& c : PerformanceChannels) {
            c.enabled = 0;
            for (int f = 0; f < ChannelFrameCount; f++) c.x[f] = c.y[f] = Untouched;
        }
        SelectedPose = 1;
        CurrentChannel = 0;
        FrameRange = {1, 1, 31};
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        for (PerformanceChannel& c : PerformanceChannels) c = PerformanceChannel{};
        ClearPhonemes();
        SoundLoaded = 0;
        FrameRange = {1, 1, MaxFrame};
        visibleOnlyEval = 0;
    }

    // The mouse path: left to right across the pad, rising a little.
    static int PathX(int i) { return 150 + 20 * i; }
    static int PathY(int i) { return 450 + 10 * i; }

    static void ClickPanel(int record)
    {
        const ButtonRecord& b = ButtonPanel.records[record];
        MoveTo(b.x + b.width / 2, b.y + b.height / 2);
        Left(1);
        Left(0);
    }

    // The largest difference between the display slot and neutral + gain * (pose - neutral).
    static float OffFromExaggerated(int pose)
    {
        float worst = 0;
        for (int v = 0; v < vertexCount; v++) {
            const Vec3f n = neutral[v], p = PoseSlot(pose)[v], d = DisplaySlot()[v];
            worst = std::fmax(worst, std::fabs(d.x - (n.x + PerformanceGain * (p.x - n.x))));
            worst = std::fmax(worst, std::fabs(d.y - (n.y + PerformanceGain * (p.y - n.y))));
            worst = std::fmax(worst, std::fabs(d.z - (n.z + PerformanceGain * (p.z - n.z))));
        }
        return worst / Extent();
    }
    // The head's largest coordinate: differences are measured against it.
    static float Extent()
    {
        float e = 1;
        for (int v = 0; v < vertexCount; v++) e = std::fmax(e, std::fmax(std::fabs(neutral[v].x), std::fmax(std::fabs(neutral[v].y), std::fabs(neutral[v].z))));
        return e;
    }
};

TEST_F(Performance, PadPositionIsClampedToTheEdges)
{
    struct Case {
        int mx, my;
        float x, y;
    } cases[] = {{450, 600, 0, 0}, {800, 950, 1, 1}, {100, 250, -1, -1}, {40, 1000, -1, 1}, {1300, 0, 1, -1}, {625, 425, 0.5f, -0.5f}};
    for (const Case& c : cases) {
        float x, y;
        PadPosition(c.mx, c.my, &x, &y);
        EXPECT_FLOAT_EQ(x, c.x) << c.mx;
        EXPECT_FLOAT_EQ(y, c.y) << c.my;
    }
}

// Thirty frames from a mouse path with the voice playing: every frame holds
// the pad position of a point of the path, in the path's order, and the
// channel is enabled with group 1's poses and shown when the frames are.
TEST_F(Performance, RecordingFollowsTheMousePathFrameByFrame)
{
    ASSERT_TRUE(SoundLoaded);
    // The pad positions of the points as the window reports them.
    std::vector<std::pair<float, float>> pads;
    auto moveAlong = [&](int i) {
        MoveTo(PathX(i), PathY(i));
        float x, y;
        PadPosition(InputTable[InputMouseX], InputTable[InputMouseY], &x, &y);
        if (pads.empty() || pads.back() != std::make_pair(x, y)) pads.push_back({x, y});
    };
    moveAlong(0);
    Tap(UsbX);
    ASSERT_TRUE(AppMode == ModeRecord || FrameRange.currentFrame == 1);
    EXPECT_EQ(PerformanceChannels[0].enabled, 1);
    EXPECT_NE(std::string(GroupButtons[0].label).find(" *"), std::string::npos) << GroupButtons[0].label;
    // The take runs on the voice's clock: the mouse goes on along the path
    // as the frames come.
    while (AppMode == ModeRecord) {
        moveAlong(std::min(FrameRange.currentFrame, 30));
        PumpOneEvent(true);
    }
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputRecordState], 0) << "the record lamp is out";
    EXPECT_EQ(FrameRange.currentFrame, 1);
    EXPECT_EQ(visibleOnlyEval, 0);

    const PerformanceChannel& c = PerformanceChannels[0];
    int lastPoint = 0, distinct = 0;
    for (int f = 1; f <= 30; f++) {
        int point = -1;
        for (int i = 0; i < (int)pads.size() && point < 0; i++)
            if (pads[i].first == c.x[f] && pads[i].second == c.y[f]) point = i;
        ASSERT_GE(point, 0) << "frame " << f << " holds " << c.x[f] << ", " << c.y[f];
        EXPECT_GE(point, lastPoint) << "frame " << f;
        distinct += point != lastPoint;
        lastPoint = point;
    }
    EXPECT_GE(distinct, 5) << "the samples move with the mouse";
    EXPECT_EQ(c.x[31], Untouched) << "the end frame is never recorded";
    EXPECT_EQ(c.x[0], Untouched);
    EXPECT_EQ(c.enabled, 1);
    for (int k = 0; k < 4; k++) EXPECT_EQ(c.links[k], 1 + k);

    // Frame 30 is shown with the take: what the channel adds there is its
    // blend at the stored sample.
    EvaluateFrame(30);
    std::vector<Vec3f> with(DisplaySlot(), DisplaySlot() + vertexCount);
    PerformanceChannels[0].enabled = 0;
    EvaluateFrame(30);
    PerformanceChannels[0].enabled = 1;
    float moved = 0, off = 0;
    for (int v = 0; v < vertexCount; v++) {
        const Vec3f want = PerformanceDisplacement(30, v);
        moved = std::fmax(moved, std::fabs(want.x) + std::fabs(want.y) + std::fabs(want.z));
        off = std::fmax(off, std::fabs(with[v].x - DisplaySlot()[v].x - want.x) + std::fabs(with[v].y - DisplaySlot()[v].y - want.y));
    }
    EXPECT_GT(moved, 0.0f);
    EXPECT_LT(off, moved * 1e-3f);
}

// Mouse motion much faster than the frame rate all through a take: the take
// lasts as long as its stretch of the voice and every frame holds one sample.
// The whole take is one step that undo takes back and redo puts again.
TEST_F(Performance, ATakeLastsAsLongAsTheVoiceHoweverFastTheMouseMoves)
{
    ASSERT_TRUE(SoundLoaded);
    ClearEditHistory();
    MoveTo(PathX(0), PathY(0));
    Tap(UsbX);
    ASSERT_EQ(AppMode, ModeRecord);
    const uint32_t start = PlatformTicks();
    int moves = 0;
    while (AppMode == ModeRecord && PlatformTicks() - start < 10000) {
        MoveTo(PathX(moves % 25), PathY(moves % 25));
        moves++;
    }
    ASSERT_EQ(AppMode, ModeIdle);
    const int lasted = (int)(PlatformTicks() - start);
    const int voice = FrameToMs(31) - FrameToMs(1);
    EXPECT_GT(moves, 60) << "more motion than frames";
    // The clock starts a draw of the head before the measurement does.
    EXPECT_GE(lasted, voice - 100);
    // The take ended with its stretch of the voice (the sound stops where the
    // take ends), however long a busy machine made that stretch.
    EXPECT_GE(SoundPositionMs(), FrameToMs(31) - 34);
    const PerformanceChannel& c = PerformanceChannels[0];
    for (int f = 1; f <= 30; f++) EXPECT_NE(c.x[f], Untouched) << "frame " << f;
    EXPECT_EQ(c.x[31], Untouched);
    const std::vector<float> taken(c.x, c.x + ChannelFrameCount);

    Choose("EDIT", "undo");
    EXPECT_NE(std::string(statusText).find("Undid performance take"), std::string::npos) << statusText;
    EXPECT_EQ(c.enabled, 0);
    for (int f = 0; f < 40; f++) ASSERT_EQ(c.x[f], Untouched) << f;
    Choose("EDIT", "redo");
    EXPECT_EQ(c.enabled, 1);
    EXPECT_EQ(std::vector<float>(c.x, c.x + ChannelFrameCount), taken);
}

TEST_F(Performance, EscAbortsATakeKeepingWhatWasRecorded)
{
    MoveTo(PathX(0), PathY(0));
    Tap(UsbX);
    for (int i = 1; FrameRange.currentFrame < 6; i++) MoveTo(PathX(i), PathY(i));
    ASSERT_EQ(AppMode, ModeRecord);
    Tap(UsbEsc);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputRecordState], 0);
    EXPECT_EQ(FrameRange.currentFrame, 1);
    EXPECT_EQ(PerformanceChannels[0].enabled, 1);
    EXPECT_NE(PerformanceChannels[0].x[1], Untouched);
    EXPECT_NE(PerformanceChannels[0].x[5], Untouched);
    EXPECT_EQ(PerformanceChannels[0].x[31], Untouched);
    auto recorded = [] {
        int n = 0;
        for (int f = 0; f < ChannelFrameCount; f++) n += PerformanceChannels[0].x[f] != Untouched;
        return n;
    };
    // Nothing goes on recording afterwards, whatever the mouse and the time do.
    const int kept = recorded();
    MoveTo(PathX(20), PathY(20));
    PlatformDelay(100);
    MoveTo(PathX(21), PathY(21));
    EXPECT_EQ(recorded(), kept);
    EXPECT_EQ(AppMode, ModeIdle);
}

// T held on group 2: the head is the group's blend under the mouse, nothing is
// stored or enabled, and the lamp is lit exactly while it lasts.
TEST_F(Performance, THeldShowsTheBlendUnderTheMouseAndStoresNothing)
{
    SelectedPose = 5;
    MoveTo(840, 990);
    Key(UsbT, 1);
    ASSERT_EQ(AppMode, ModeTest);
    EXPECT_EQ(InputTable[InputTestState], 1);
    EXPECT_LT(OffFromExaggerated(5), 1e-5f) << "beyond the upper right: pose 5 exaggerated";
    MoveTo(60, 990);
    EXPECT_LT(OffFromExaggerated(6), 1e-5f) << "upper left: pose 6";
    MoveTo(450, 600);
    EXPECT_LT(OffFromExaggerated(51), 1e-3f) << "about the centre: almost the neutral";
    Key(UsbT, 0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputTestState], 0);
    EXPECT_EQ(visibleOnlyEval, 1);
    EXPECT_EQ(CurrentChannel, 1);
    for (int k = 0; k < 4; k++) EXPECT_EQ(PerformanceChannels[1].links[k], 5 + k);
    for (const PerformanceChannel& c : PerformanceChannels) {
        EXPECT_EQ(c.enabled, 0);
        for (int f = 0; f < 40; f++) ASSERT_EQ(c.x[f], Untouched);
    }
}

TEST_F(Performance, TheTestButtonRunsUntilEsc)
{
    ClickPanel(PanelTest);
    ASSERT_EQ(AppMode, ModeTest);
    EXPECT_STREQ(statusText, "Hit <esc> to exit TEST MODE");
    EXPECT_EQ(InputTable[InputTestState], 1);
    MoveTo(840, 200);
    EXPECT_EQ(AppMode, ModeTest) << "the button's release does not end it";
    EXPECT_LT(OffFromExaggerated(3), 1e-5f) << "lower right: pose 3";
    Tap(UsbD);
    EXPECT_EQ(AppMode, ModeTest) << "D is refused in TEST MODE";
    Tap(UsbEsc);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputTestState], 0);
    EXPECT_EQ(InputTable[InputStop], 1);
    EXPECT_STREQ(statusText, "      ");
    EXPECT_EQ(PerformanceChannels[0].enabled, 0);
}

}  // namespace
