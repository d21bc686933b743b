// The sound track's clock: the conversions between frames and milliseconds,
// what playing a range or a frame asks of the media device, and the range a
// newly loaded sound gives. SoundLoaded, SoundFrameCount and FrameLimit live
// in core/base/frames.h; the device is the window's
// (window/steps/sound_track.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/frames.h"

// trunc(frame * 1000 / FrameRate), in double precision: frame 1 is 33 ms at 30.
int32_t FrameToMs(int32_t frame);
// trunc(ms / 1000 * FrameRate): the frame whose time a position falls in.
int32_t FrameAtMs(int32_t ms);

// What the media device is told to play: seek to fromMs, play to toMs.
struct SoundSpan {
    int32_t fromMs;
    int32_t toMs;
};
// From one frame's time to another's (toFrame at most FrameLimit - 1). Past
// the frames the sound may reach (fromFrame above FrameLimit - 2) playing
// starts again at startFrame, which becomes the current frame.
SoundSpan SoundRangeSpan(int32_t fromFrame, int32_t toFrame);
// The sound of one frame, two frame durations long.
SoundSpan SoundSnippetSpan(int32_t frame);
// How long the loaded sound lasts.
extern int64_t SoundLengthMs;

// The end frame a sound of lengthMs gives at the current rate:
// trunc(length * FrameRate / 1000) - 1, at most 9999. Below 2 the sound is
// too short for a range.
int32_t SoundEndFrame(int64_t lengthMs);

// Whether a sound of lengthMs can be played: false with the reason in why
// when it is too short for the two frames a range needs.
bool SoundLengthUsable(int64_t lengthMs, char* why, size_t whySize);

// A sound of lengthMs is now loaded: SoundLoaded 1; the range becomes
// 1 .. SoundEndFrame, which is also SoundFrameCount; the current frame 1.
void TakeLoadedSound(int64_t lengthMs);
