// Time: the frame range, the frame rate with its SPEED check states, and the
// sound's reach. Every subsystem that keys, plays, records or writes frames
// reads these; the transport and the sound track own the rules that change them.
#pragma once

#include <cstdint>

struct FrameRangeState {
    int32_t currentFrame;   // shown and edited, 1..9999
    int32_t startFrame;     // first frame of playback, preview and export, 1..9998
    int32_t endFrame;       // last frame of the range, 2..9999
};
extern FrameRangeState FrameRange;   // 1, 1, 9999 at start

enum { MaxFrame = 9999 };

// Frames per second: 24, 25 or 30 (30 at start).
extern float FrameRate;
// Check states of the SPEED items "Film" (24), "NTSC Video" (30) and
// "PAL Video" (25); exactly one is 1 after any SPEED command.
extern int32_t SpeedFilm;
extern int32_t SpeedNtsc;
extern int32_t SpeedPal;

// The sound track: whether a WAV file is loaded, how many frames it covers,
// and the highest frame that sound playback and the scene writer reach.
extern int32_t SoundLoaded;       // 0 at start
extern int32_t SoundFrameCount;   // last frame covered by the sound; limits endFrame
extern int32_t FrameLimit;        // 10000 at start; the scene writer sets it to
                                  // endFrame when it writes with no sound loaded
extern char soundPath[4096];      // the loaded sound's file, which no write may replace

// The time and the sound flags above, and the input table and mode
// (core/base/modes.h), back to their start values.
void ResetSharedState();
