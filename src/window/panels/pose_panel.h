// The pose panel (a button with a thumbnail per pose) and the group panel.
//
// Eight group blocks, each a label bar over the 2 x 2 grid of its four
// performance poses, and two columns of nine phoneme poses. A click on a
// picture keys that pose on the ActiveTrack at the current frame; the two
// small buttons above it load the pose into the display slot and store the
// display slot into the pose; a click on a label bar chooses the group.
#pragma once

#include <cstdint>

#include "core/anim/channels.h"
#include "core/anim/pose_table.h"
#include "window/draw/buffers.h"

// The label bars, by channel index: rectangle, "name" or "name *" for an
// enabled channel, flag 1 for the selected group.
extern PanelButton GroupButtons[ChannelCount];

// Per pose index: load pressed, store pressed; 1 only while a click's
// feedback is drawn.
enum { LoadPressed = 0, StorePressed = 1 };
extern int32_t PoseButtonState[PoseTableSize][2];

// Start: nothing laid out, no button pressed, no thumbnail rendered.
void ResetPosePanel();
// Lays out and draws the whole pose and group panel into the back buffer
// (part of the full redraw); ends with ThumbnailsStale cleared and the view
// set to filled drawing (solidView and solidPreference 1).
void BuildPosePanel();
// Draws pose p's button (1..50); fresh renders its thumbnail from the pose
// bank whatever the cache holds.
void DrawPoseButton(int p, int fresh, BufferTarget target);
// Redraws, into the back buffer, the buttons of the poses written since
// their thumbnails were rendered (an edit command, a pose file): the repaint
// after a menu command runs it, so an edited pose shows at once.
void RedrawChangedPoseButtons();
// Reads the pixels under pose p's button rectangle from the back buffer into
// its thumbnail slot.
void CaptureThumbnail(int p);
// Redraws the eight group label bars into the current buffer.
void DrawGroupBars();
// The group bars into both buffers: a channel that starts recording shows
// its " *" at once.
void DrawGroupBarsBothBuffers();
// Mode-tick step in ModeIdle: a click on a group bar.
void GroupBarClick();
// Mode-tick step in ModeIdle with the left button pressed, after every other
// click handler: keys, loads or stores the pose under the mouse. The press
// then waits for its release (ModeWaitRelease) whatever it hit.
void PosePanelClick();
