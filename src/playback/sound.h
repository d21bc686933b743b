// The sound track: whether a WAV file is loaded, how many frames it covers,
// and the highest frame that sound playback and the scene writer reach.
#pragma once

#include <cstdint>

extern int32_t SoundLoaded;       // 0 at start
extern int32_t SoundFrameCount;   // last frame covered by the sound; limits endFrame
extern int32_t FrameLimit;        // 10000 at start; the scene writer sets it to
                                  // endFrame when it writes with no sound loaded

// GET "Audio file". Placeholder: does nothing until the sound track is built.
void LoadSoundTrack();
