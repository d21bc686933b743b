// The 3D view: the head drawn in the view rectangle at the left of the
// window, filled and lit or as a thinned wireframe. The camera and its
// arithmetic are the core's (core/mesh/view_state.h); the rotation drag and
// the zoom commands are steps (window/steps/view_steps.h).
#pragma once

#include <cstdint>

#include "core/mesh/view_math.h"
#include "core/mesh/view_state.h"

// The view rectangle, OverlayUnits.
enum { ViewX0 = 97, ViewX1 = 750, ViewY0 = 253, ViewY1 = 955 };

void SetupView();
// Draws the display slot and, unless suppressViewSwap is 1 (while the screen
// is composed, or a preview picture is taken), swaps it to the front and
// copies it back, so both buffers show it.
void DrawView(int32_t suppressViewSwap = 0);
void DrawViewPlain();
// The plain filled draw of the display slot under the view's camera into the
// viewport and projection the caller has set, over what is there (the depth
// is cleared within the scissor): the picture of a pose thumbnail.
void DrawMeshPicture();
// 1 (the default): DrawMeshPicture leaves out the triangles that cover no
// pixel centre, which colour nothing; 0 draws every one (the tests compare).
extern int32_t skipFacesWithoutPixels;
