#include "core/mesh/view_math.h"

#include <algorithm>
#include <cmath>

#include "core/mesh/mesh_store.h"

// A vertex whose group lies outside the surface table (a model loaded with the
// same point count leaves every group at 0, so this is only a guard) counts as
// editable.
static bool VertexHidden(int32_t i)
{
    const int32_t g = vertexGroup[i];
    return g >= 0 && g < MaxGroups && surfaceState[g] == SurfaceHidden;
}

int32_t CountedBox(int32_t selectedOnly, Vec3f* min, Vec3f* max)
{
    const Vec3f* p = DisplaySlot();
    Vec3f lo = {0, 0, 0}, hi = {0, 0, 0};
    int32_t counted = 0;
    for (int32_t i = 0; i < vertexCount; i++) {
        if (selectedOnly == 1 ? selectionWeight[i] == 0.0f : VertexHidden(i))
            continue;
        if (counted++ == 0) {
            lo = hi = p[i];
            continue;
        }
        GrowBox(lo, hi, p[i]);
    }
    if (counted > 0) {
        *min = lo;
        *max = hi;
    }
    return counted;
}

int FitScaleAndCentre(Vec3f min, Vec3f max, float* scale, Vec3f* centre)
{
    const float extent = std::max({max.x - min.x, max.y - min.y, max.z - min.z, 0.0f});
    // A single point (or a flat nothing) has no size to fit; dividing by it
    // would leave the view with an infinite scale and nothing visible.
    if (!(extent > 0.0f) || !std::isfinite(extent))
        return 0;
    *scale = (2.0f / extent) * 0.9f;
    centre->x = -(min.x + max.x) / 2.0f;
    centre->y = -(min.y + max.y) / 2.0f;
    centre->z = -(min.z + max.z) / 2.0f;
    return 1;
}

int32_t WireframeStep(int32_t visibleEdges)
{
    return std::max<int32_t>(visibleEdges / WireframeEdgeTarget, 1);
}

// Determinant of the 3x3 minor of m without row r and column c.
static double Minor(const float m[4][4], int r, int c)
{
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; i++)
        if (i != r) rows[k++] = i;
    for (int i = 0, k = 0; i < 4; i++)
        if (i != c) cols[k++] = i;
    auto at = [&](int i, int j) { return (double)m[rows[i]][cols[j]]; };
    return at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
           at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
           at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
}

bool InvertMatrix(const float m[4][4], float out[4][4])
{
    double cofactor[4][4];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            cofactor[r][c] = ((r + c) % 2 ? -1.0 : 1.0) * Minor(m, r, c);
    double det = 0;
    for (int c = 0; c < 4; c++)
        det += m[0][c] * cofactor[0][c];
    if (std::fabs(det) < 1e-08) {
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                out[r][c] = r == c ? 1.0f : 0.0f;
        return false;
    }
    // The inverse is the adjugate (the transposed cofactors) over det.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out[r][c] = (float)(cofactor[c][r] / det);
    return true;
}
