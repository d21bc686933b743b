// The transport's operations in the window: the keys D, A, S and the
// arrows, and the playback step of the mode tick. They set and kill the
// frame timer, play the sound and draw; the frame arithmetic is the core's
// (core/time/transport.h).
#pragma once

void StartPlayForward();     // D
// Starts the take's clock at the current frame for forward playback, once
// the sound has been told to play.
void StartForwardClock();
void StartPlayBackward();    // A
void StopPlayback();         // S
void StepForward();          // Right arrow, ModeIdle
void StepBackward();         // Left arrow, ModeIdle
// The last step of the mode tick: one frame of whichever playing mode is set
// while its lamp is lit.
void PlaybackStep();
