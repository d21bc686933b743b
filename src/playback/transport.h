// Transport and timing: the frame range, the frame rate and its SPEED check
// states, and the transport operations (play, stop, step, the playback step).
//
// The transport lamps are InputTable slots (InputPlayBackward, InputStop,
// InputPlayForward) and live with the input table, not here.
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

// trunc(1000 * (1 / FrameRate)): 33 ms at 30, 40 at 25, 41 at 24.
int32_t TimerIntervalMs();

// The SPEED commands, called after the menu has toggled the clicked item's
// check state: converts endFrame from each checked rate to the new one,
// leaves only the new rate checked, and keeps endFrame within 9999 and within
// the sound. Pure state change: the caller redraws the button panel.
void SetSpeed(float rate);

// Transport operations of the keyboard map and the button panel. Placeholders
// for now: they do nothing until playback is built.
void StartPlayForward();
void StartPlayBackward();
void StopPlayback();
void StepForward();
void StepBackward();
void PlaybackStep();
