// The phoneme strip: the band above the transport that shows the keys of both
// phoneme tracks along a time axis, over the sound's envelope, with the two
// row labels that choose the ActiveTrack. At its first zoom it shows the
// fifteen frames around the current frame; the wheel widens it to the whole
// range.
#pragma once

#include <cstdint>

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
    StripRowSplit = 183,          // track 1's row is y 123..183, track 2's above it
    StripFramesX0 = 50,           // the whole range spans these, right of the row labels
    StripFramesX1 = 1266,
};

// The background of the strip, and the faint colour of the sound under it:
// light enough that the keys, labels and markers keep their contrast.
struct StripColour { int r, g, b; };
constexpr StripColour StripBackground = {240, 240, 241};
constexpr StripColour StripWave = {212, 219, 232};
constexpr StripColour StripRestLabel = {120, 120, 128};   // "rest" under a key of the rest pose
constexpr StripColour StripActiveRow = {247, 241, 222};   // the row the pose panel keys on
constexpr StripColour StripPicked = {0, 84, 210};         // picked keys and their labels

// The time axis: x = StripX0 + (frame - origin) * pitch.
struct StripViewState {
    double pitch;       // units from one frame to the next; StripCellPitch at the first zoom
    double origin;      // the frame at StripX0 while zoomed out or held
    int32_t held;       // 1 while a gesture runs: the frames stay where they were pressed
};
extern StripViewState StripView;

// At the first zoom the strip is centred on the current frame.
int StripAtFirstZoom();
// The x of a frame, and the nearest frame at an x (not clamped).
double StripFrameX(double frame);
int32_t StripFrameAt(double x);
// Keeps the frames where they are drawn now (a drag), or lets the first zoom
// follow the current frame again.
void HoldStripFrames(int hold);
// The wheel: steps > 0 zooms in towards the first zoom, < 0 out towards the
// whole range, about the frame at mouseX.
void ZoomStrip(int steps, int mouseX);
// Between the first zoom and the whole range.
void ToggleWholeRange();
// Back to the first zoom (a new range, a new scene).
void ResetStripZoom();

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
