// The sound track: the operations the transport plays, stops, seeks and
// scrubs it with, the conversions between frames and milliseconds, and the
// range a newly loaded sound gives. SoundLoaded, SoundFrameCount and
// FrameLimit live in base/frames.h.
//
// The device behind the operations is plugged in by whoever loads a sound
// (the window plugs in the platform's audio device; tests a stand-in that
// records the calls). Every operation does nothing while SoundLoaded is 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/frames.h"

// What the media device is told, in milliseconds from the start of the sound.
struct SoundDevice {
    void (*stop)();
    void (*seek)(int32_t ms);              // a playing sound stops
    void (*playTo)(int32_t ms);            // from the position to ms; returns at once
    int32_t (*positionMs)();
};
extern SoundDevice soundDevice;   // all null until a sound is loaded

// trunc(frame * 1000 / FrameRate), in double precision: frame 1 is 33 ms at 30.
int32_t FrameToMs(int32_t frame);
// trunc(ms / 1000 * FrameRate): the frame whose time a position falls in.
int32_t FrameAtMs(int32_t ms);

void StopSound();
// Plays from one frame's time to another's (toFrame at most FrameLimit - 1).
void PlaySoundRange(int32_t fromFrame, int32_t toFrame);
// The sound of one frame, two frame durations long.
void PlaySoundSnippet(int32_t frame);
void SeekSound(int32_t frame);
// The device's position; called only while a sound is loaded.
int32_t SoundPositionMs();

// The end frame a sound of lengthMs gives at the current rate:
// trunc(length * FrameRate / 1000) - 1, at most 9999. Below 2 the sound is
// too short for a range.
int32_t SoundEndFrame(int64_t lengthMs);

// Whether a sound of lengthMs can be played: false with the reason in why
// when it is too short for the two frames a range needs.
bool SoundLengthUsable(int64_t lengthMs, char* why, size_t whySize);

// The file of the loaded sound, as it was named (empty while none is loaded);
// whoever loads a sound sets it.
extern char soundPath[4096];

// A sound of lengthMs is now loaded: SoundLoaded 1; the range becomes
// 1 .. SoundEndFrame, which is also SoundFrameCount; the current frame 1.
void TakeLoadedSound(int64_t lengthMs);
