// The surface panel: a row of three squares per surface (editable, locked,
// hidden, headed E, L and H) at the left edge, above the menu titles. The
// row under the mouse shows its surface's name and state beside it.
#pragma once

void DrawSurfacePanel();
// Mode-tick step 12: a left press on a square in ModeIdle sets the surface's
// state and draws the view and the panel again.
void SurfacePanelClick();
// Every mouse move in ModeIdle: the name of the row under the mouse, drawn
// beside it into the front buffer, and taken away when the mouse leaves.
void SurfacePanelHover();
void ResetSurfacePanel();   // no row's name shown

// The panel's geometry: rows offered (those whose squares cover no menu
// title) and the lower-left corner of surface s's button for state k.
int SurfacePanelRows();
void SurfaceButtonRect(int s, int k, int* x0, int* y0);
