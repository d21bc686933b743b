// Frame evaluation: the head at one frame, written into the display slot.
#pragma once

// Makes f the current frame and writes neutral + phoneme displacement (both
// tracks, frame clamped to the range) + performance displacement (enabled
// channels at f itself) into the display slot for every vertex that is
// evaluated: all of them, except those not drawn by the last view draw while
// visibleOnlyEval is set and those whose group is not animated. Skipped
// vertices keep what the display slot held. f must be 0..10001; callers pass
// 1..9999. Draws nothing: callers redraw afterwards.
//
// Does NOT allocate: everything that depends only on the frame (segments,
// curve weights, channel weights, slot pointers) is worked out once, then one
// pass runs over the flat pose-bank arrays.
void EvaluateFrame(int f);
