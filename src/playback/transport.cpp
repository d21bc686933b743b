#include "playback/transport.h"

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
}

void StartPlayForward() {}
void StartPlayBackward() {}
void StopPlayback() {}
void StepForward() {}
void StepBackward() {}
void PlaybackStep() {}
