// Placeholder bodies: the view is being built; these keep the window linking.
#include "mesh/view.h"

float viewScale = 0.5f;
Vec3f viewCentre = {0, 0, 0};
float viewPitch = 0;
float viewYaw = 180;
float viewRoll = 0;
int32_t solidView = 0;
int32_t solidPreference = 0;
float viewMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
float viewInverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
int32_t circlePending = 1;
int32_t suppressViewSwap = 0;
Vec3f boundsMin;
Vec3f boundsMax;

void SetupView() {}
void DrawView() {}
void DrawViewPlain() {}
void ZoomToFit() {}
void DrawSurfacePanel() {}
void SurfacePanelClick() {}
void RotationPress() {}
void RotationDrag() {}
void RotationRelease() {}
void ToggleSolidCommand() {}
void ZoomSelectCommand() {}
void ZoomExtentsCommand() {}
