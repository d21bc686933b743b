// The view state that the computing core reads and writes (the model loader
// fits the view to a fresh model; the edit tools read the box and matrices).
// Its definitions live here, in the core library, so the command line and the
// tests link without the window; view.h declares the same variables for the
// drawing code.
#pragma once

#include "mesh/vec3f.h"
#include "mesh/view.h"

// Fits viewScale and viewCentre to the box min..max (steps 2 to 4 of the zoom
// to fit): the largest side fills 90 % of the view's width and the box is
// centred. A box with no extent (one point, no points, or not finite) leaves
// both unchanged. Returns 1 when the view was changed.
int FitViewToBounds(Vec3f min, Vec3f max);
