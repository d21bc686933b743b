// The state of the shared types: program lifetime, start values at every
// start (ResetSharedState).
#include "core/base/frames.h"
#include "core/base/modes.h"

#include <cstring>

// Input: rewritten by every message.
int32_t InputTable[InputSlotCount];
int32_t AppMode = ModeIdle;

int32_t InputQuery(int slot)
{
    InputTable[InputBothButtons] = InputTable[InputRightButton] & InputTable[InputLeftButton];
    if (slot < 0 || slot >= InputSlotCount)
        return 0;
    return InputTable[slot];
}

// Time: set by the transport, the SPEED commands and a scene read.
FrameRangeState FrameRange = {1, 1, 9999};
float FrameRate = 30.0f;
int32_t SpeedFilm = 0;
int32_t SpeedNtsc = 1;
int32_t SpeedPal = 0;

// The sound: replaced by each sound loaded.
int32_t SoundLoaded = 0;
int32_t SoundFrameCount = 0;
int32_t FrameLimit = 10000;
char soundPath[4096];

void ResetSharedState()
{
    memset(InputTable, 0, sizeof InputTable);
    AppMode = ModeIdle;
    FrameRange = {1, 1, 9999};
    FrameRate = 30.0f;
    SpeedFilm = 0;
    SpeedNtsc = 1;
    SpeedPal = 0;
    SoundLoaded = 0;
    SoundFrameCount = 0;
    FrameLimit = 10000;
    soundPath[0] = 0;
}
