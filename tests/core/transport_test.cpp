// Time and sound without a window: the conversions between frames and
// milliseconds, what playing a range or a frame asks of the media device,
// the range a sound gives, and the frame rules of playback, steps, number
// boxes, scrub and SPEED.
#include <gtest/gtest.h>

#include <vector>

#include "core/base/modes.h"
#include "core/time/sound.h"
#include "core/time/transport.h"

static bool operator==(const SoundSpan& a, const SoundSpan& b) { return a.fromMs == b.fromMs && a.toMs == b.toMs; }
static std::ostream& operator<<(std::ostream& os, const SoundSpan& s)
{
    return os << s.fromMs << " to " << s.toMs;
}

namespace {

class Transport : public testing::Test {
protected:
    void SetUp() override
    {
        FrameRange = {1, 1, 9999};
        FrameRate = 30.0f;
        SpeedFilm = 0, SpeedNtsc = 1, SpeedPal = 0;
        SoundLoaded = 0;
        SoundFrameCount = 0;
        FrameLimit = 10000;
    }
    static void LoadTenSeconds() { TakeLoadedSound(10000); }
};

TEST_F(Transport, FramesAndMilliseconds)
{
    EXPECT_EQ(FrameToMs(1), 33);
    EXPECT_EQ(FrameToMs(2), 66);
    EXPECT_EQ(FrameToMs(30), 1000);
    EXPECT_EQ(FrameToMs(9999), 333300);
    // Frame f covers the time from f / rate on.
    EXPECT_EQ(FrameAtMs(0), 0);
    EXPECT_EQ(FrameAtMs(66), 1);
    EXPECT_EQ(FrameAtMs(67), 2);
    FrameRate = 24.0f;
    EXPECT_EQ(FrameToMs(1), 41);
    EXPECT_EQ(FrameAtMs(1000), 24);
    EXPECT_EQ(TimerIntervalMs(), 41);
    FrameRate = 25.0f;
    EXPECT_EQ(TimerIntervalMs(), 40);
    FrameRate = 30.0f;
    EXPECT_EQ(TimerIntervalMs(), 33);
}

TEST_F(Transport, WhatTheDeviceIsTold)
{
    LoadTenSeconds();
    EXPECT_EQ(SoundRangeSpan(10, 100), (SoundSpan{333, 3333}));
    // Two frame durations from the frame's own time.
    EXPECT_EQ(SoundSnippetSpan(30), (SoundSpan{1000, 1066}));

    // Past what the sound may reach, playing starts again at the start frame.
    FrameRange = {9999, 20, 9999};
    EXPECT_EQ(SoundRangeSpan(9999, 9999), (SoundSpan{FrameToMs(20), FrameToMs(9999)}));
    EXPECT_EQ(FrameRange.currentFrame, 20);

    // A scene written with no sound and an end frame of 100 stops a later sound at 99.
    FrameLimit = 100;
    EXPECT_EQ(SoundRangeSpan(1, 299).toMs, FrameToMs(99));
}

TEST_F(Transport, TheRangeASoundGives)
{
    struct Case { float rate; int64_t ms; int32_t endFrame; bool usable; };
    const Case cases[] = {
        {30, 10000, 299, true}, {24, 10000, 239, true}, {25, 10000, 249, true},
        {30, 12058, 360, true},
        {30, 1000, 29, true}, {30, 2000, 59, true}, {24, 1000, 23, true},
        {30, 100, 2, true},     // three frame durations: the shortest range
        {30, 99, 1, false},     // two: too short
        {30, 50, 0, false},
        {30, 0, -1, false},
        {30, 333366, 9999, true}, {30, 7200000, 9999, true},   // two hours
        {30, INT64_MAX / 2, 9999, true},
    };
    for (const Case& c : cases) {
        FrameRate = c.rate;
        EXPECT_EQ(SoundEndFrame(c.ms), c.endFrame) << c.ms << " ms at " << c.rate;
        char why[200] = "";
        EXPECT_EQ(SoundLengthUsable(c.ms, why, sizeof why), c.usable) << c.ms;
        EXPECT_EQ(why[0] != 0, !c.usable);
    }
    FrameRate = 30;
    char why[200];
    SoundLengthUsable(50, why, sizeof why);
    EXPECT_STREQ(why, "it lasts 50 ms, too short for two frames at 30 frames/s");

    FrameRange = {40, 20, 100};
    LoadTenSeconds();
    EXPECT_EQ(SoundLoaded, 1);
    EXPECT_EQ(FrameRange.startFrame, 1);
    EXPECT_EQ(FrameRange.endFrame, 299);
    EXPECT_EQ(FrameRange.currentFrame, 1);
    EXPECT_EQ(SoundFrameCount, 299);
}

// Without a sound the frames come at the frame rate, however often the
// step runs: a tick every 34 ms shows each frame once, ticks in between show
// the same frame again.
TEST_F(Transport, ForwardWithoutSoundLoopsBeforeTheEndFrame)
{
    FrameRange = {1, 1, 10};
    StartTakeClock(1, 10, 5000);
    std::vector<int32_t> shown;
    for (int i = 1; i <= 11; i++) {
        EXPECT_FALSE(AdvanceForward(5000 + 34 * i - 20, 0)) << "no sound to start again";
        EXPECT_EQ(FrameRange.currentFrame, i == 9 ? 9 : shown.empty() ? 1 : shown.back()) << "between ticks " << i;
        AdvanceForward(5000 + 34 * i, 0);
        shown.push_back(FrameRange.currentFrame);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3}));
}

TEST_F(Transport, ForwardFollowsTheSoundsClock)
{
    LoadTenSeconds();
    StartTakeClock(1, 299, 0);
    struct Step { int32_t ms; int32_t frame; };
    // Frames whose time passed during a slow tick are skipped, never shown late.
    const Step steps[] = {{0, 0}, {66, 1}, {67, 2}, {1000, 30}, {1500, 45}, {9832, 294}, {9866, 295}};
    for (const Step& s : steps) {
        EXPECT_FALSE(AdvanceForward(7, s.ms)) << "the sound is never re-seeked to follow the picture";
        EXPECT_EQ(FrameRange.currentFrame, s.frame) << s.ms << " ms";
        EXPECT_EQ(ShownFrame(FrameRange.currentFrame), s.frame == 0 ? 1 : s.frame);
    }

    // endFrame - 1 (298) wraps to the start frame and plays the range again.
    FrameRange.startFrame = 10;
    EXPECT_TRUE(AdvanceForward(7, 9934));
    EXPECT_EQ(FrameRange.currentFrame, 10);

    // Where the sound stops short of the end frame (FrameLimit), the loop
    // turns there instead of waiting for a position that never comes.
    FrameLimit = 100;
    FrameRange.currentFrame = 50;
    EXPECT_TRUE(AdvanceForward(7, FrameToMs(99)));
    EXPECT_EQ(FrameRange.currentFrame, 10);
}

// Past the sound's end the clock goes on from the moment the sound got
// there, so frames after it come at the frame rate; the next tick is due when
// the next frame starts, on whichever clock runs.
TEST_F(Transport, TheTakesClockRunsOnPastTheSound)
{
    TakeLoadedSound(1000);   // frames 1 to 29
    FrameRange = {1, 1, 60};
    StartTakeClock(1, 60, 5000);
    struct Step { uint32_t now; int32_t soundMs; int32_t frame, nextInMs; };
    const Step steps[] = {
        {5000, 33, 0, 1},        // the sound's own frame, 33 ms is still frame 0
        {5500, 533, 15, 1},      // frame 16 starts at 533.3 ms
        {5950, 983, 29, 17},
        // The sound stopped at 1000 ms, at about 5967; the clock goes on from there.
        {6100, 1000, 33, 1},
        {6200, 1000, 36, 1},
        {6217, 1000, 37, 17},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(TakeClockFrame(s.now, s.soundMs), s.frame) << s.now;
        EXPECT_EQ(MsUntilNextFrame(s.now, s.soundMs), s.nextInMs) << s.now;
    }
    EXPECT_EQ(TakeClock.onSound, 0);
    // Forward playback loops there at endFrame - 1, with the sound started
    // again and the clock back on it.
    EXPECT_TRUE(AdvanceForward(6950, 1000));
    EXPECT_EQ(FrameRange.currentFrame, 1);
    EXPECT_EQ(TakeClock.onSound, 1);

    // Without a sound the ticks are due at the frame times from the start frame.
    SoundLoaded = 0;
    StartTakeClock(10, 60, 100);
    EXPECT_EQ(TakeClockFrame(100, 0), 10);
    EXPECT_EQ(MsUntilNextFrame(100, 0), 34);
    EXPECT_EQ(TakeClockFrame(134, 0), 11);
    EXPECT_EQ(TakeClockFrame(133, 0), 10);
}

TEST_F(Transport, StepsAndBackwardPlaybackWrap)
{
    FrameRange = {100, 1, 100};
    EXPECT_EQ(FrameAfter(100), 1) << "Right arrow at the end frame";
    EXPECT_EQ(FrameAfter(50), 51);
    EXPECT_EQ(FrameBefore(1), 100) << "Left arrow at the start frame";
    EXPECT_EQ(FrameBefore(50), 49);

    std::vector<int32_t> shown;
    int32_t f = 5;
    for (int i = 0; i < 4; i++) shown.push_back(f = FrameBackward(f, 3));
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 99, 96, 93}));
    shown.clear();
    f = 1;
    for (int i = 0; i < 2; i++) shown.push_back(f = FrameBackward(f, 1));
    EXPECT_EQ(shown, (std::vector<int32_t>{99, 98}));
}

TEST_F(Transport, LampsLightOneAndClearRecordAndTest)
{
    InputTable[InputRecordState] = 1;
    InputTable[InputTestState] = 1;
    for (int lamp : {InputPlayForward, InputPlayBackward, InputStop}) {
        SetTransportLamps(lamp);
        EXPECT_EQ(InputTable[InputPlayForward], lamp == InputPlayForward);
        EXPECT_EQ(InputTable[InputPlayBackward], lamp == InputPlayBackward);
        EXPECT_EQ(InputTable[InputStop], lamp == InputStop);
        EXPECT_EQ(InputTable[InputRecordState], 0);
        EXPECT_EQ(InputTable[InputTestState], 0);
    }
}

TEST_F(Transport, TypedFramesKeepTheRangeRules)
{
    struct Case { const char* what; FrameRangeState before; bool sound; bool end; int32_t typed; FrameRangeState after; };
    const Case cases[] = {
        {"end 0001 becomes 2", {1, 1, 9999}, false, true, 1, {2, 1, 2}},
        {"end below the start pulls the start", {5, 5, 9999}, false, true, 3, {3, 2, 3}},
        {"end equal to the start is allowed", {5, 5, 9999}, false, true, 5, {5, 5, 5}},
        {"end past the sound", {1, 1, 299}, true, true, 500, {500, 1, 500}},
        {"end 0000", {1, 1, 299}, false, true, 0, {2, 1, 2}},
        {"start 0305 pushes the end", {30, 30, 100}, false, false, 305, {305, 305, 306}},
        {"start 9999 becomes 9998", {1, 1, 9999}, false, false, 9999, {9998, 9998, 9999}},
        {"start 0000 becomes 1", {7, 7, 100}, false, false, 0, {1, 1, 100}},
        {"a start past the sound", {1, 1, 299}, true, false, 500, {500, 500, 501}},
    };
    for (const Case& c : cases) {
        SoundLoaded = c.sound;
        SoundFrameCount = c.sound ? 299 : 0;
        FrameRange = c.before;
        if (c.end) SetTypedEndFrame(c.typed);
        else SetTypedStartFrame(c.typed);
        EXPECT_EQ(FrameRange.currentFrame, c.after.currentFrame) << c.what;
        EXPECT_EQ(FrameRange.startFrame, c.after.startFrame) << c.what;
        EXPECT_EQ(FrameRange.endFrame, c.after.endFrame) << c.what;
    }
}

TEST_F(Transport, ScrubMapsTheStripOntoTheRange)
{
    FrameRange = {1, 100, 200};
    EXPECT_EQ(ScrubFrameAt(15), 100);
    EXPECT_EQ(ScrubFrameAt(645), 150);
    EXPECT_EQ(ScrubFrameAt(1275), 200);
    EXPECT_EQ(ScrubFrameAt(1303), 200);
    EXPECT_EQ(ScrubFrameAt(0), 100);
    FrameRange = {1, 7, 7};
    EXPECT_EQ(ScrubFrameAt(800), 7) << "a one-frame range maps the whole strip onto it";
}

TEST_F(Transport, SpeedConvertsTheEndFrame)
{
    FrameRange.endFrame = 300;
    SpeedFilm = 1;   // the menu checks the clicked item first
    SetSpeed(24.0f);
    EXPECT_EQ(FrameRange.endFrame, 240);
    EXPECT_EQ(SpeedFilm + SpeedNtsc + SpeedPal, 1);
    SpeedNtsc = 1;
    SetSpeed(30.0f);
    EXPECT_EQ(FrameRange.endFrame, 300);
    EXPECT_EQ(FrameRate, 30.0f);

    // With a sound of 240 frames the range may still end past it.
    SoundLoaded = 1;
    SoundFrameCount = 240;
    SpeedFilm = 1;
    SetSpeed(24.0f);
    SpeedNtsc = 1;
    SetSpeed(30.0f);
    EXPECT_EQ(FrameRange.endFrame, 300);
    EXPECT_EQ(SilentFramesAfterSound(), 60);

    // A range that shrinks keeps its two frames and its start before its end.
    SoundLoaded = 0;
    FrameRange = {1, 1, 2};
    SpeedFilm = 1;
    SetSpeed(24.0f);
    EXPECT_EQ(FrameRange.endFrame, 2);
    FrameRange = {5, 5, 5};
    SpeedNtsc = 1;
    SetSpeed(30.0f);
    SpeedFilm = 1;
    SetSpeed(24.0f);
    EXPECT_EQ(FrameRange.endFrame, 4);
    EXPECT_EQ(FrameRange.startFrame, 3);
}

}  // namespace
