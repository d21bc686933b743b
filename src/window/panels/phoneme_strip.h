// The phoneme strip: the band above the transport that shows the keys of both
// phoneme tracks for the fifteen frames around the current frame, over the
// sound's envelope, with the two row labels that choose the ActiveTrack.
#pragma once

// Geometry, OverlayUnits.
enum {
    StripX0 = 4, StripY0 = 123, StripX1 = 1273, StripY1 = 243,
    StripCells = 15,
    StripCellPitch = 74,          // cell i is centred at x = 4 + 74 i, frame current - 7 + i
    StripCurrentCell = 7,
    StripTrack1Baseline = 150, StripTrack1Label = 160,
    StripTrack2Baseline = 200, StripTrack2Label = 210,
    StripWaveMid = 183,           // the envelope's zero line and its reach either side
    StripWaveReach = 57,
};

// The background of the strip, and the faint colour of the sound under it:
// light enough that the keys, labels and markers keep their contrast.
struct StripColour { int r, g, b; };
constexpr StripColour StripBackground = {240, 240, 241};
constexpr StripColour StripWave = {212, 219, 232};
constexpr StripColour StripRestLabel = {120, 120, 128};   // "rest" under a key of the rest pose

// Draws the strip around the current frame into the current buffer (the
// frame passed is what the caller shows; the current frame is what counts).
void DrawPhonemeStrip(int frame);
// The strip at the current frame, into the current buffer: the transport
// redraws it at every step.
void DrawStripAtCurrentFrame();
// The strip into the back and the front buffer: after a key or a row change.
void DrawStripBothBuffers();
// Mode-tick step: choosing the track row, in ModeIdle while the left button is not 0.
void StripRowClick();
