// The 3D view: the head drawn in the view rectangle at the left of the
// window, its camera, the zoom commands and the surface panel.
#pragma once

#include <cstdint>

#include "core/mesh/view_math.h"
#include "core/mesh/view_state.h"

void SetupView();
void DrawView();
void DrawViewPlain();
// The plain filled draw of the display slot under the view's camera into the
// viewport and projection the caller has set, over what is there (the depth
// is cleared within the scissor): the picture of a pose thumbnail.
void DrawMeshPicture();
// 1 (the default): DrawMeshPicture leaves out the triangles that cover no
// pixel centre, which colour nothing; 0 draws every one (the tests compare).
extern int32_t skipFacesWithoutPixels;
// Fits viewScale and viewCentre to the visible vertices, or to the selected
// ones (selectedOnly 1; InputZoomSelected says which while Space is held).
void ZoomToFit(int32_t selectedOnly);

void DrawSurfacePanel();
void SurfacePanelClick();

// The rotation drag, run by the mode tick: press inside the view, drag, release.
void RotationPress();
void RotationDrag();
void RotationRelease();

// VIEW menu commands; the menu's repaint shows the new style afterwards.
void ToggleSolidCommand();
void ZoomSelectCommand();
void ZoomExtentsCommand();
// The keys: M flips the drawing style and draws at once; Space frames the
// selected vertices.
void ToggleSolidKey();
void ZoomSelectKey();

// The surface panel's geometry: rows offered (those whose squares cover no
// menu title) and the lower-left corner of surface s's button for state k.
int SurfacePanelRows();
void SurfaceButtonRect(int s, int k, int* x0, int* y0);
