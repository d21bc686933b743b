#include "core/time/transport.h"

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
    if (SoundLoaded && FrameRange.endFrame > SoundFrameCount) FrameRange.endFrame = SoundFrameCount;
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

bool AdvanceForward(int32_t positionMs)
{
    FrameRangeState& r = FrameRange;
    if (!SoundLoaded) {
        r.currentFrame++;
        if (r.currentFrame > r.endFrame - 1)
            r.currentFrame = r.startFrame;
        return false;
    }
    r.currentFrame = FrameAtMs(positionMs);
    // The sound stops at FrameLimit - 1 (a scene written without a sound
    // lowers it); waiting for the end frame there would wait for ever.
    const int32_t last = r.endFrame < FrameLimit ? r.endFrame : FrameLimit;
    if (r.currentFrame < last - 1)
        return false;
    r.currentFrame = r.startFrame;
    return true;
}

void SetTypedEndFrame(int32_t value)
{
    FrameRangeState& r = FrameRange;
    r.endFrame = value;
    if (SoundLoaded && r.endFrame > SoundFrameCount) r.endFrame = SoundFrameCount;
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
    // The end frame that follows a late start stays within the sound.
    if (SoundLoaded && r.startFrame > SoundFrameCount - 1) r.startFrame = SoundFrameCount - 1;
    if (r.startFrame < 1) r.startFrame = 1;
    if (r.endFrame < r.startFrame) r.endFrame = r.startFrame + 1;
    r.currentFrame = r.startFrame;
}

int32_t ScrubFrameAt(int32_t mouseX)
{
    const FrameRangeState& r = FrameRange;
    int32_t frame = r.startFrame + (int32_t)((mouseX - 15) / 1260.0 * (r.endFrame - r.startFrame));
    if (frame < r.startFrame) frame = r.startFrame;
    if (frame > r.endFrame) frame = r.endFrame;
    return frame;
}
