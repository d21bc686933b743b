#include "core/time/transport.h"

#include <cmath>
#include <cstdio>

#include "core/base/modes.h"
#include "core/time/sound.h"

int32_t TimerIntervalMs()
{
    return (int32_t)(1000.0 * (1.0 / (double)FrameRate));
}

void SetSpeed(float rate)
{
    // The clicked item is already checked by the menu, so its own conversion
    // is rate / rate and changes nothing.
    const int32_t* checked[3] = {&SpeedNtsc, &SpeedPal, &SpeedFilm};
    const double oldRates[3] = {30.0, 25.0, 24.0};
    for (int i = 0; i < 3; i++)
        if (*checked[i] == 1)
            FrameRange.endFrame = (int32_t)((double)FrameRange.endFrame * (double)rate / oldRates[i]);
    SpeedNtsc = SpeedPal = SpeedFilm = 0;
    if (rate == 24.0f) SpeedFilm = 1;
    else if (rate == 25.0f) SpeedPal = 1;
    else SpeedNtsc = 1;
    FrameRate = rate;
    if (FrameRange.endFrame > MaxFrame) FrameRange.endFrame = MaxFrame;
    // A short range at a slower rate keeps the two frames a range needs, and
    // the start stays before the end, as the number boxes keep it.
    if (FrameRange.endFrame < 2) FrameRange.endFrame = 2;
    if (FrameRange.startFrame > FrameRange.endFrame) FrameRange.startFrame = FrameRange.endFrame - 1;
}

void SetTransportLamps(int lamp)
{
    InputTable[InputPlayForward] = lamp == InputPlayForward;
    InputTable[InputPlayBackward] = lamp == InputPlayBackward;
    InputTable[InputStop] = lamp == InputStop;
    InputTable[InputRecordState] = 0;
    InputTable[InputTestState] = 0;
}

int32_t FrameAfter(int32_t frame)
{
    frame++;
    return frame > FrameRange.endFrame ? FrameRange.startFrame : frame;
}

int32_t FrameBefore(int32_t frame)
{
    frame--;
    return frame < FrameRange.startFrame ? FrameRange.endFrame : frame;
}

int32_t FrameBackward(int32_t frame, int32_t step)
{
    frame -= step;
    return frame < FrameRange.startFrame ? FrameRange.endFrame - 1 : frame;
}

TakeClockState TakeClock;

void ResetTakeClock()
{
    TakeClock = TakeClockState{};
    SoundLengthMs = 0;
}

void StartTakeClock(int32_t fromFrame, int32_t toFrame, uint32_t nowMs)
{
    TakeClockState& c = TakeClock;
    c = TakeClockState{};
    // The sound stops at its end, or at FrameLimit - 1 (a scene written
    // without a sound lowers it), or where it was told to.
    int64_t stop = SoundLengthMs;
    const int32_t to = toFrame < FrameLimit - 1 ? toFrame : FrameLimit - 1;
    if (FrameToMs(to) < stop) stop = FrameToMs(to);
    c.soundStopMs = (int32_t)stop;
    c.onSound = SoundLoaded && FrameToMs(fromFrame) < c.soundStopMs;
    c.baseMs = (double)fromFrame * 1000.0 / (double)FrameRate;
    c.baseAt = nowMs;
}

double TakeClockMs(uint32_t nowMs, int32_t soundMs)
{
    TakeClockState& c = TakeClock;
    if (c.onSound) {
        const int32_t p = soundMs;
        if (p < c.soundStopMs) {
            c.lastSoundMs = p;
            c.lastSoundAt = nowMs;
            c.soundRead = 1;
            return p;
        }
        // Past the sound, time goes on from when the sound got there, as
        // far as the last reading tells.
        c.onSound = 0;
        c.baseMs = c.soundStopMs;
        c.baseAt = c.soundRead ? c.lastSoundAt + (c.soundStopMs - c.lastSoundMs) : nowMs;
        if (c.baseAt > nowMs) c.baseAt = nowMs;
    }
    return c.baseMs + ((double)nowMs - c.baseAt);
}

int32_t TakeClockFrame(uint32_t nowMs, int32_t soundMs)
{
    // The small margin keeps a frame's own start (f * 1000 / rate, not a
    // whole number of milliseconds) in that frame.
    return (int32_t)(TakeClockMs(nowMs, soundMs) / 1000.0 * (double)FrameRate + 1e-6);
}

int32_t MsUntilNextFrame(uint32_t nowMs, int32_t soundMs)
{
    const double now = TakeClockMs(nowMs, soundMs);
    const int32_t frame = (int32_t)(now / 1000.0 * (double)FrameRate + 1e-6);
    const double next = (double)(frame + 1) * 1000.0 / (double)FrameRate;
    const int32_t wait = (int32_t)std::ceil(next - now);
    return wait < 1 ? 1 : wait;
}

bool AdvanceForward(uint32_t nowMs, int32_t soundMs)
{
    FrameRangeState& r = FrameRange;
    r.currentFrame = TakeClockFrame(nowMs, soundMs);
    if (!SoundLoaded) {
        if (r.currentFrame > r.endFrame - 1) {
            r.currentFrame = r.startFrame;
            StartTakeClock(r.startFrame, r.endFrame, nowMs);
        }
        return false;
    }
    // The sound stops at FrameLimit - 1 (a scene written without a sound
    // lowers it); the loop turns there too.
    const int32_t last = r.endFrame < FrameLimit ? r.endFrame : FrameLimit;
    if (r.currentFrame < last - 1)
        return false;
    r.currentFrame = r.startFrame;
    StartTakeClock(r.startFrame, r.endFrame, nowMs);
    return true;
}

void SetTypedEndFrame(int32_t value)
{
    FrameRangeState& r = FrameRange;
    // The range may run past the sound: the frames after it play in silence.
    r.endFrame = value;
    if (r.endFrame > MaxFrame) r.endFrame = MaxFrame;
    if (r.endFrame < 2) r.endFrame = 2;
    if (r.endFrame < r.startFrame) r.startFrame = r.endFrame - 1;
    r.currentFrame = r.endFrame;
}

void SetTypedStartFrame(int32_t value)
{
    FrameRangeState& r = FrameRange;
    r.startFrame = value;
    if (r.startFrame > MaxFrame - 1) r.startFrame = MaxFrame - 1;
    if (r.startFrame < 1) r.startFrame = 1;
    if (r.endFrame < r.startFrame) r.endFrame = r.startFrame + 1;
    r.currentFrame = r.startFrame;
}

int32_t SilentFramesAfterSound()
{
    return SoundLoaded && FrameRange.endFrame > SoundFrameCount ? FrameRange.endFrame - SoundFrameCount : 0;
}

bool DescribeSilentFrames(char* out, size_t outSize)
{
    if (SilentFramesAfterSound() <= 0) return false;
    snprintf(out, outSize, "the range runs past the sound: frames %d to %d play in silence", SoundFrameCount + 1,
             FrameRange.endFrame);
    return true;
}

int32_t ScrubFrameAt(int32_t mouseX)
{
    const FrameRangeState& r = FrameRange;
    int32_t frame = r.startFrame + (int32_t)((mouseX - 15) / 1260.0 * (r.endFrame - r.startFrame));
    if (frame < r.startFrame) frame = r.startFrame;
    if (frame > r.endFrame) frame = r.endFrame;
    return frame;
}
