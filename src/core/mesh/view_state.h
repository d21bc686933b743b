// The view's state: camera, drawing style, matrices, the model's box and the
// selection circle. The model loader fits the view to a fresh model and the
// edit tools read the box, matrices and circle, so the state lives in the
// computing core; window/view/view.h adds the operations that draw.
#pragma once

#include <cstdint>

#include "core/base/vec3f.h"

// Camera: reset by the zoom commands and fitted to each new model.
extern float viewScale;
extern Vec3f viewCentre;
extern float viewPitch;
extern float viewYaw;
extern float viewRoll;
extern float viewMatrix[4][4];
extern float viewInverse[4][4];
extern Vec3f boundsMin;
extern Vec3f boundsMax;

// Drawing style: solidPreference is the user's choice, solidView what the
// next draw uses (modes that need speed draw wireframe for a while).
extern int32_t solidView;
extern int32_t solidPreference;

// The selection circle of a circle drag, drawn over the view once per
// SetupView while circlePending is 1.
extern int32_t circlePending;
extern float SelectCentre[2];   // OverlayUnits, where both buttons came down
extern float SelectRadius;      // OverlayUnits

// Fits viewScale and viewCentre to the box min..max (steps 2 to 4 of the zoom
// to fit): the largest side fills 90 % of the view's width and the box is
// centred. A box with no extent (one point, no points, or not finite) leaves
// both unchanged. Returns 1 when the view was changed.
int FitViewToBounds(Vec3f min, Vec3f max);

// Start: the camera looking at the head from the front (yaw 180), wireframe,
// no circle, identity matrices.
void ResetViewState();

// Fits viewScale and viewCentre to the visible vertices, or to the selected
// ones (selectedOnly 1; InputZoomSelected says which while Space is held).
// Nothing counted, or a box without size, leaves the framing as it is.
void ZoomToFit(int32_t selectedOnly);
