// The view's steps: the rotation drag, the drawing style and the zoom
// commands.
#pragma once

// The rotation drag, run by the mode tick: press inside the view, drag, release.
void RotationPress();
void RotationDrag();
void RotationRelease();

// VIEW menu commands; the menu's repaint shows the new style afterwards.
void ToggleSolidCommand();
void ZoomSelectCommand();
void ZoomExtentsCommand();
// The keys: M flips the drawing style and draws at once; F frames the
// selected vertices; 1 and 3 turn the head to face the viewer or show its side.
void ToggleSolidKey();
void ZoomSelectKey();
void FrontViewKey();
void SideViewKey();
// The mouse wheel over the 3D view: each notch away from the user shows the
// head 15 % larger, each towards the user smaller. Returns false when the
// mouse is not over the view.
bool WheelZoomStep(int notches);
