// Transport and timing: the frame range, the frame rate and its SPEED check
// states, and the transport operations (play, stop, step, the playback step).
//
// The transport lamps are InputTable slots (InputPlayBackward, InputStop,
// InputPlayForward) and live with the input table, not here.
#pragma once

#include <cstdint>

#include "base/frames.h"

// trunc(1000 * (1 / FrameRate)): 33 ms at 30, 40 at 25, 41 at 24.
int32_t TimerIntervalMs();

// The SPEED commands, called after the menu has toggled the clicked item's
// check state: converts endFrame from each checked rate to the new one,
// leaves only the new rate checked, and keeps endFrame within 9999 and within
// the sound. Pure state change: the caller redraws the button panel.
void SetSpeed(float rate);

// Transport operations of the keyboard map and the button panel.
void StartPlayForward();
void StartPlayBackward();
void StopPlayback();
void StepForward();
void StepBackward();
void PlaybackStep();
