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
// The keys: M flips the drawing style and draws at once; Space frames the
// selected vertices.
void ToggleSolidKey();
void ZoomSelectKey();
