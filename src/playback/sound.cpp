#include "playback/sound.h"

int32_t SoundLoaded = 0;
int32_t SoundFrameCount = 0;
int32_t FrameLimit = 10000;

void LoadSoundTrack() {}
