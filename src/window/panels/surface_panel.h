// The surface panel: a row of three squares per surface (editable, locked,
// hidden) at the left edge, above the menu titles.
#pragma once

void DrawSurfacePanel();
// Mode-tick step 12: a left press on a square in ModeIdle sets the surface's
// state and draws the view and the panel again.
void SurfacePanelClick();

// The panel's geometry: rows offered (those whose squares cover no menu
// title) and the lower-left corner of surface s's button for state k.
int SurfacePanelRows();
void SurfaceButtonRect(int s, int k, int* x0, int* y0);
