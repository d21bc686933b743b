// Transport and timing: the rules that move the current frame and keep the
// frame range, the frame rate and its SPEED check states. The operations of
// the keyboard map and the button panel, which set the frame timer, play the
// sound and draw, are the window's (window/steps/transport_steps.h). The
// transport lamps are InputTable slots (InputPlayBackward, InputStop,
// InputPlayForward) and live with the input table, not here.
#pragma once

#include <cstdint>

#include "core/base/frames.h"

// trunc(1000 * (1 / FrameRate)): 33 ms at 30, 40 at 25, 41 at 24.
int32_t TimerIntervalMs();

// The SPEED commands, called after the menu has toggled the clicked item's
// check state: converts endFrame from each checked rate to the new one,
// leaves only the new rate checked, and keeps endFrame within 9999, within
// the sound, and not below 2 nor below startFrame. Pure state change: the
// caller redraws the button panel.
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
// The forward step of both forward modes. Without a sound: one frame on,
// frames startFrame .. endFrame - 1 in a loop. With one: the frame of the
// sound's position (positionMs), dropping the frames a slow tick missed; at
// endFrame - 1 back to startFrame, and true: the sound must start again there.
bool AdvanceForward(int32_t positionMs);

// The number boxes: a typed value (leading zeros allowed) becomes the end or
// start frame within the range rules, and the current frame.
void SetTypedEndFrame(int32_t value);
void SetTypedStartFrame(int32_t value);
// The scrub: the frame under the mouse x (OverlayUnits) of the bottom strip,
// x 15 for startFrame to x 1275 for endFrame.
int32_t ScrubFrameAt(int32_t mouseX);
