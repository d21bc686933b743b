// The 3D view: the head drawn in the view rectangle at the left of the
// window, its camera, the zoom commands and the surface panel.
#pragma once

#include <cstdint>

#include "mesh/vec3f.h"
#include "mesh/view_math.h"

extern float viewScale;
extern Vec3f viewCentre;
extern float viewPitch;
extern float viewYaw;
extern float viewRoll;
extern int32_t solidView;
extern int32_t solidPreference;
extern float viewMatrix[4][4];
extern float viewInverse[4][4];
extern int32_t circlePending;
extern int32_t suppressViewSwap;
extern Vec3f boundsMin;
extern Vec3f boundsMax;

void SetupView();
void DrawView();
void DrawViewPlain();
void ZoomToFit();

void DrawSurfacePanel();
void SurfacePanelClick();

// The rotation drag, run by the mode tick: press inside the view, drag, release.
void RotationPress();
void RotationDrag();
void RotationRelease();

// VIEW menu commands.
void ToggleSolidCommand();
void ZoomSelectCommand();
void ZoomExtentsCommand();
