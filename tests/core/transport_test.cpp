// Time and sound without a window: the conversions between frames and
// milliseconds, what the media device is told (through a stand-in that
// records the calls and whose clock the test sets), the range a sound gives,
// and the frame rules of playback, steps, number boxes, scrub and SPEED.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/modes.h"
#include "core/time/sound.h"
#include "core/time/transport.h"

namespace {

struct DeviceCall {
    std::string what;
    int32_t ms;
    bool operator==(const DeviceCall& o) const { return what == o.what && ms == o.ms; }
};
std::ostream& operator<<(std::ostream& os, const DeviceCall& c) { return os << c.what << " " << c.ms; }

std::vector<DeviceCall> calls;
int32_t clockMs = 0;

const SoundDevice standIn = {
    [] { calls.push_back({"stop", 0}); },
    [](int32_t ms) { calls.push_back({"seek", ms}); },
    [](int32_t ms) { calls.push_back({"playTo", ms}); },
    [] { return clockMs; },
};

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
        soundDevice = standIn;
        calls.clear();
        clockMs = 0;
    }
    void TearDown() override { soundDevice = SoundDevice{}; }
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
    // Without a sound nothing reaches the device.
    PlaySoundRange(10, 100);
    PlaySoundSnippet(30);
    SeekSound(5);
    StopSound();
    EXPECT_TRUE(calls.empty());

    LoadTenSeconds();
    PlaySoundRange(10, 100);
    EXPECT_EQ(calls, (std::vector<DeviceCall>{{"seek", 333}, {"playTo", 3333}}));
    calls.clear();
    PlaySoundSnippet(30);   // two frame durations from the frame's own time
    EXPECT_EQ(calls, (std::vector<DeviceCall>{{"seek", 1000}, {"playTo", 1066}}));
    calls.clear();
    SeekSound(3);
    StopSound();
    EXPECT_EQ(calls, (std::vector<DeviceCall>{{"seek", 100}, {"stop", 0}}));
    calls.clear();

    // Past what the sound may reach, playing starts again at the start frame.
    FrameRange = {9999, 20, 9999};
    PlaySoundRange(9999, 9999);
    EXPECT_EQ(calls, (std::vector<DeviceCall>{{"seek", FrameToMs(20)}, {"playTo", FrameToMs(9999)}}));
    EXPECT_EQ(FrameRange.currentFrame, 20);
    calls.clear();

    // A scene written with no sound and an end frame of 100 stops a later sound at 99.
    FrameLimit = 100;
    PlaySoundRange(1, 299);
    EXPECT_EQ(calls.back(), (DeviceCall{"playTo", FrameToMs(99)}));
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
        AdvanceForward(5000 + 34 * i - 20);
        EXPECT_EQ(FrameRange.currentFrame, i == 9 ? 9 : shown.empty() ? 1 : shown.back()) << "between ticks " << i;
        AdvanceForward(5000 + 34 * i);
        shown.push_back(FrameRange.currentFrame);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3}));
    EXPECT_TRUE(calls.empty());
}

TEST_F(Transport, ForwardFollowsTheSoundsClock)
{
    LoadTenSeconds();
    StartTakeClock(1, 299, 0);
    struct Step { int32_t ms; int32_t frame; };
    // Frames whose time passed during a slow tick are skipped, never shown late.
    const Step steps[] = {{0, 0}, {66, 1}, {67, 2}, {1000, 30}, {1500, 45}, {9832, 294}, {9866, 295}};
    for (const Step& s : steps) {
        clockMs = s.ms;
        AdvanceForward(7);
        EXPECT_EQ(FrameRange.currentFrame, s.frame) << s.ms << " ms";
        EXPECT_EQ(ShownFrame(FrameRange.currentFrame), s.frame == 0 ? 1 : s.frame);
    }
    EXPECT_TRUE(calls.empty()) << "the sound is never re-seeked to follow the picture";

    // endFrame - 1 (298) wraps to the start frame and plays the range again.
    FrameRange.startFrame = 10;
    clockMs = 9934;
    AdvanceForward(7);
    EXPECT_EQ(FrameRange.currentFrame, 10);
    EXPECT_EQ(calls, (std::vector<DeviceCall>{{"seek", 333}, {"playTo", 9966}}));

    // Where the sound stops short of the end frame (FrameLimit), the loop
    // turns there instead of waiting for a position that never comes.
    calls.clear();
    FrameLimit = 100;
    clockMs = FrameToMs(99);
    AdvanceForward(7);
    EXPECT_EQ(FrameRange.currentFrame, 10);
    EXPECT_EQ(calls.size(), 2u);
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
        clockMs = s.soundMs;
        EXPECT_EQ(TakeClockFrame(s.now), s.frame) << s.now;
        EXPECT_EQ(MsUntilNextFrame(s.now), s.nextInMs) << s.now;
    }
    EXPECT_EQ(TakeClock.onSound, 0);
    // Forward playback loops there at endFrame - 1 and starts the sound again.
    clockMs = 1000;
    AdvanceForward(6950);
    EXPECT_EQ(FrameRange.currentFrame, 1);
    EXPECT_EQ(calls, (std::vector<DeviceCall>{{"seek", 33}, {"playTo", 2000}}));
    EXPECT_EQ(TakeClock.onSound, 1);

    // Without a sound the ticks are due at the frame times from the start frame.
    SoundLoaded = 0;
    StartTakeClock(10, 60, 100);
    EXPECT_EQ(TakeClockFrame(100), 10);
    EXPECT_EQ(MsUntilNextFrame(100), 34);
    EXPECT_EQ(TakeClockFrame(134), 11);
    EXPECT_EQ(TakeClockFrame(133), 10);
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
