// A circle selection of about `wanted` vertices on the front of the bench
// head, as the view of the moment sees it (run the view's draw first in a
// window, so viewMatrix is the camera's).
#pragma once

#include <cmath>

#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "core/sculpt/sculpt.h"

inline int SelectedCount()
{
    int n = 0;
    for (int i = 0; i < vertexCount; i++) n += selectionWeight[i] != 0;
    return n;
}

// Returns how many vertices the selection holds.
inline int SelectOnTheFront(int wanted)
{
    ComputeVertexNormals();
    int front = 0;
    float best = -2;
    for (int i = 0; i < vertexCount; i++) {
        const float z = TransformPoint(viewMatrix, vertexNormals[i]).z;
        if (z > best) best = z, front = i;
    }
    const Vec3f p = DisplaySlot()[front];
    const Vec3f q = TransformPoint(viewMatrix, {(p.x + viewCentre.x) * viewScale, (p.y + viewCentre.y) * viewScale,
                                                (p.z + viewCentre.z) * viewScale});
    SelectCentre[0] = (q.x + 1) / 2 * SculptViewWidth + SculptViewLeft;
    SelectCentre[1] = (q.y + 1) / 2 * SculptViewHeight + SculptViewBottom;
    float lo = 1, hi = 400;
    for (int step = 0; step < 30; step++) {
        SelectRadius = (lo + hi) / 2;
        ApplySelection();
        (SelectedCount() < wanted ? lo : hi) = SelectRadius;
    }
    SelectRadius = hi;
    ApplySelection();
    return SelectedCount();
}
