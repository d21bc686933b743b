// The state of the shared types, grouped by how long it lives.
#include "core/base/frames.h"
#include "core/base/modes.h"

// Input: rewritten by every message; cleared only at start.
int32_t InputTable[InputSlotCount];
int32_t AppMode = ModeIdle;

int32_t InputQuery(int slot)
{
    InputTable[InputBothButtons] = InputTable[InputRightButton] & InputTable[InputLeftButton];
    if (slot < 0 || slot >= InputSlotCount)
        return 0;
    return InputTable[slot];
}

// Time: set by the transport, the SPEED commands and a scene read; start
// values at every start.
FrameRangeState FrameRange = {1, 1, 9999};
float FrameRate = 30.0f;
int32_t SpeedFilm = 0;
int32_t SpeedNtsc = 1;
int32_t SpeedPal = 0;

// The sound: replaced by each sound loaded.
int32_t SoundLoaded = 0;
int32_t SoundFrameCount = 0;
int32_t FrameLimit = 10000;
