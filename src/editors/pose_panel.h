// The pose panel (a button with a thumbnail per pose) and the group panel.
#pragma once

// Lays out and draws the whole pose and group panel (part of the full redraw).
void BuildPosePanel();
// Reads the pixels under pose p's button rectangle from the back buffer into
// its thumbnail slot.
void CaptureThumbnail(int p);
// Redraws the eight group label bars.
void DrawGroupBars();
// Mode-tick step in ModeIdle: a click on a group bar.
void GroupBarClick();
// Mode-tick step in ModeIdle with the left button pressed, after every other
// click handler; always leaves AppMode at ModeWaitRelease.
void PosePanelClick();
