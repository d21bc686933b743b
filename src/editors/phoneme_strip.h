// The phoneme strip: the two phoneme tracks around the current frame.
#pragma once

// Draws the strip around the current frame (the frame passed is what the
// caller shows; the current frame is what counts).
void DrawPhonemeStrip(int frame);
// Mode-tick step: choosing the track row, in ModeIdle while the left button is not 0.
void StripRowClick();
