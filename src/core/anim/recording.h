// Live performance: the pad under the mouse and the head it shows. The
// window's steps (recording, TEST MODE) are in window/steps/performance.h.
#pragma once

#include <cstdint>

// The square of OverlayUnits the mouse performs over: x 100..800, y 250..950.
// Its centre is pad (0, 0), its corners (+-1, +-1); a mouse outside it gives
// the nearest edge value.
void PadPosition(int32_t mouseX, int32_t mouseY, float* x, float* y);

// The poses of the group the pad steers, taken from SelectedPose (a pose
// outside the eight groups keeps the current channel's group), as channel
// number and links; also sets CurrentChannel.
int PerformanceGroup();

// Stores pad (x, y) in CurrentChannel at frame f (0..10001).
void StoreRecordedSample(int f, float x, float y);

// The display slot of one recorded frame f (its sample stored first):
// neutral + phoneme displacement + the recorded channel, for the vertices the
// last view draw drew while visibleOnlyEval is set. Other channels are not
// added; vertices left out keep what the display slot held.
void ShowRecordedFrame(int f);

// The display slot in TEST MODE: neutral + the RecordLinks blend at (x, y)
// for every vertex; no phonemes, no channels.
void ShowTestBlend(float x, float y);
