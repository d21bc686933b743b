// Transport and timing: the rules that move the current frame and keep the
// frame range, the frame rate and its SPEED check states. The operations of
// the keyboard map and the button panel, which set the frame timer, play the
// sound and draw, are the window's (window/steps/transport_steps.h). The
// transport lamps are InputTable slots (InputPlayBackward, InputStop,
// InputPlayForward) and live with the input table, not here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/frames.h"

// trunc(1000 * (1 / FrameRate)): 33 ms at 30, 40 at 25, 41 at 24.
int32_t TimerIntervalMs();

// The SPEED commands, called after the menu has toggled the clicked item's
// check state: converts endFrame from each checked rate to the new one,
// leaves only the new rate checked, and keeps endFrame within 9999 and not
// below 2 nor below startFrame. Pure state change: the caller redraws the
// button panel.
void SetSpeed(float rate);

// Lights one transport lamp (InputPlayForward, InputPlayBackward or
// InputStop), darkens the other two, and clears the record and test states.
void SetTransportLamps(int lamp);
// A frame 0 is shown as frame 1.
inline int32_t ShownFrame(int32_t frame) { return frame == 0 ? 1 : frame; }
// The arrow keys: one frame on, above endFrame back to startFrame; one frame
// back, below startFrame round to endFrame.
int32_t FrameAfter(int32_t frame);
int32_t FrameBefore(int32_t frame);
// Backward playback: step frames back, below startFrame to endFrame - 1.
int32_t FrameBackward(int32_t frame, int32_t step);
// ---- The take's clock
//
// What a playing or recording take runs on: the sound's position while the
// sound plays, and after the sound has stopped (its end, or where it was told
// to stop), or without a sound, the time gone by since, so the frames after
// the sound come at FrameRate. nowMs is any steady millisecond count the
// caller reads (the window's ticks; the tests choose it), soundMs the sound's
// position at that moment. The frame of a position p is
// trunc(p * FrameRate / 1000), as for the sound.
struct TakeClockState {
    int32_t onSound;          // 1 while the position is the sound's
    int32_t soundStopMs;      // where the sound stops playing
    int32_t lastSoundMs;      // the last position read from the sound, and when
    double lastSoundAt;
    int32_t soundRead;        // lastSoundMs holds a reading
    double baseMs;            // off the sound: the position at baseAt
    double baseAt;
};
extern TakeClockState TakeClock;

// The clock stopped and no sound's length known: the start of the program.
void ResetTakeClock();
// The sound (if any) was just told to play from fromFrame to toFrame.
void StartTakeClock(int32_t fromFrame, int32_t toFrame, uint32_t nowMs);
double TakeClockMs(uint32_t nowMs, int32_t soundMs);
int32_t TakeClockFrame(uint32_t nowMs, int32_t soundMs);
// Milliseconds until the clock reaches the next frame, at least 1: when the
// next tick is due, so a frame that draws in less than a frame's time is
// never dropped.
int32_t MsUntilNextFrame(uint32_t nowMs, int32_t soundMs);

// The forward step of both forward modes: the frame of the take's clock,
// dropping only the frames a slow tick missed. Without a sound frames
// startFrame .. endFrame - 1 play in a loop; with one, at endFrame - 1 the
// frame returns to startFrame and the result is true: the sound must start
// again there. Either way the clock starts again at startFrame.
bool AdvanceForward(uint32_t nowMs, int32_t soundMs);

// The number boxes: a typed value (leading zeros allowed) becomes the end or
// start frame within the range rules, and the current frame. The range may
// run past the sound, up to MaxFrame.
void SetTypedEndFrame(int32_t value);
void SetTypedStartFrame(int32_t value);
// How many frames of the range come after the sound's last frame (they play
// in silence); 0 without a sound.
int32_t SilentFramesAfterSound();
// When there are such frames, says so ("the range runs past the sound:
// frames 300 to 400 play in silence") and returns true.
bool DescribeSilentFrames(char* out, size_t outSize);
// The scrub: the frame under the mouse x (OverlayUnits) of the bottom strip,
// x 15 for startFrame to x 1275 for endFrame.
int32_t ScrubFrameAt(int32_t mouseX);
