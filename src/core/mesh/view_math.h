// The arithmetic of the 3D view that needs no drawing: the box the zoom
// commands fit, the fit itself, the wireframe thinning step and the 4x4
// inverse, which the command line and the unit tests use without a window.
#pragma once

#include <cstdint>

#include "core/base/vec3f.h"

enum { WireframeEdgeTarget = 5500 };

// The box of the display-slot vertices that a zoom counts: the selected ones
// (selectionWeight != 0) when selectedOnly is 1, otherwise every vertex whose
// surface is not hidden. Returns the number of vertices counted; min and max
// are left untouched when it is 0.
int32_t CountedBox(int32_t selectedOnly, Vec3f* min, Vec3f* max);

// viewScale and viewCentre that put the box in the middle of the view with
// its largest side filling 90 % of the view's width. Returns 0 (and writes
// nothing) when the largest side is 0 or not finite: there is nothing to fit.
int FitScaleAndCentre(Vec3f min, Vec3f max, float* scale, Vec3f* centre);

// The wireframe pass visits edges 0, s, 2s, ... with s = visibleEdges / 5500,
// at least 1, so about 5500 to 11000 lines are drawn however large the model.
int32_t WireframeStep(int32_t visibleEdges);

// out = inverse of m. A singular matrix (|det| < 1e-8) makes out the
// identity and returns false (the view then prints "Non-singular matrix, no
// inverse!" on standard output).
bool InvertMatrix(const float m[4][4], float out[4][4]);
