// The sound track: whether a WAV file is loaded, how many frames it covers,
// and the highest frame that sound playback and the scene writer reach.
#pragma once

#include <cstdint>

#include "base/frames.h"

// GET "Audio file".
void LoadSoundTrack();
