#include "core/time/sound.h"

#include <cstdio>

int64_t SoundLengthMs = 0;

int32_t FrameToMs(int32_t frame)
{
    return (int32_t)((double)frame * 1000.0 / (double)FrameRate);
}

int32_t FrameAtMs(int32_t ms)
{
    return (int32_t)((double)ms / 1000.0 * (double)FrameRate);
}

SoundSpan SoundRangeSpan(int32_t fromFrame, int32_t toFrame)
{
    if (toFrame > FrameLimit - 1)
        toFrame = FrameLimit - 1;
    // Past the frames the sound may reach, playing starts again at the start.
    if (fromFrame > FrameLimit - 2) {
        fromFrame = FrameRange.startFrame;
        FrameRange.currentFrame = FrameRange.startFrame;
    }
    return {FrameToMs(fromFrame), FrameToMs(toFrame)};
}

SoundSpan SoundSnippetSpan(int32_t frame)
{
    const int32_t ms = FrameToMs(frame);
    return {ms, (int32_t)((double)ms + 2000.0 / (double)FrameRate)};
}

int32_t SoundEndFrame(int64_t lengthMs)
{
    // len * rate / 1000 rather than len / (1000 / rate): the rounded frame
    // duration would lose the last frame of a 1000 or 2000 ms sound.
    const double frames = (double)lengthMs * (double)FrameRate / 1000.0;
    if (frames - 1 > (double)MaxFrame)
        return MaxFrame;
    return (int32_t)frames - 1;
}

bool SoundLengthUsable(int64_t lengthMs, char* why, size_t whySize)
{
    if (SoundEndFrame(lengthMs) >= 2)
        return true;
    snprintf(why, whySize, "it lasts %lld ms, too short for two frames at %g frames/s", (long long)lengthMs,
             (double)FrameRate);
    return false;
}

void TakeLoadedSound(int64_t lengthMs)
{
    SoundLoaded = 1;
    SoundLengthMs = lengthMs;
    FrameRange.startFrame = 1;
    FrameRange.endFrame = SoundEndFrame(lengthMs);
    SoundFrameCount = FrameRange.endFrame;
    FrameRange.currentFrame = 1;
}
