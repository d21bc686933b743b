// Placeholder bodies: the view is being built; these keep the window linking.
#include "mesh/view.h"

// The view state is defined in view_fit.cpp (core library).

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
