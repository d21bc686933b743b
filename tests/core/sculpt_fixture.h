// A small sculpting scene: a square grid of unit quads in the plane z = 0
// (optionally bumped in z), facing the viewer of an unrotated view at scale
// 0.5, every pose a copy of the grid, the edit history empty.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/base/status.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "core/sculpt/edit_commands.h"
#include "core/sculpt/edit_history.h"
#include "core/sculpt/sculpt.h"

inline void SetIdentity(float m[4][4])
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) m[r][c] = r == c ? 1.0f : 0.0f;
}

// n x n points 1 apart, centred on the origin (n odd puts a point there);
// vertex (column c, row r) is r * n + c. bump > 0 lifts each point by a
// fixed pseudo-random height up to bump.
inline void MakeGrid(int n, float bump = 0)
{
    const int V = n * n, F = (n - 1) * (n - 1);
    FreeMeshStore();
    AllocateMeshStore(V, F, 4 * F);
    vertexCount = V;
    faceCount = F;
    surfaceCount = 2;
    uint32_t seed = 12345;
    for (int r = 0; r < n; r++)
        for (int c = 0; c < n; c++) {
            seed = seed * 1664525u + 1013904223u;
            const float z = bump * (float)(seed >> 8) / (float)(1u << 24);
            const Vec3f p = {(float)(c - (n - 1) / 2), (float)(r - (n - 1) / 2), z};
            neutral[r * n + c] = p;
            for (int s = 0; s < PoseSlotCount; s++) PoseSlot(s)[r * n + c] = p;
        }
    PosesChanged(AllPoses);
    faceIndexCount = 0;
    for (int r = 0; r + 1 < n; r++)
        for (int c = 0; c + 1 < n; c++) {
            const int f = r * (n - 1) + c;
            faceStart[f] = faceIndexCount;
            for (int v : {r * n + c, r * n + c + 1, (r + 1) * n + c + 1, (r + 1) * n + c})
                faceIndices[faceIndexCount++] = v;
            faceEnd[f] = faceIndexCount;
            faceSurface[f] = 0;
        }
    for (int32_t& s : surfaceState) s = SurfaceEditable;
    memset(groupAnimated, 0, sizeof groupAnimated);
    groupAnimated[0] = 1;
    ComputeVertexNormals();
    viewScale = 0.5f;
    viewCentre = {0, 0, 0};
    SetIdentity(viewMatrix);
    SetIdentity(viewInverse);
    BoundsOf(DisplaySlot(), V, &boundsMin, &boundsMax);
    ResetSculpt();
    ClearEditHistory();
}

// Puts the faces whose first column is `fromColumn` or more on surface 1 and
// assigns the vertex groups as the loader does (the last face wins).
inline void SecondSurfaceFrom(int n, int fromColumn)
{
    for (int r = 0; r + 1 < n; r++)
        for (int c = fromColumn; c + 1 < n; c++) faceSurface[r * (n - 1) + c] = 1;
    for (int32_t f = 0; f < faceCount; f++)
        for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) vertexGroup[faceIndices[k]] = faceSurface[f];
    groupAnimated[1] = 1;
}

// A circle in OverlayUnits around model point p (z ignored) whose radius is
// R model units at the fixture's unrotated view.
inline void CircleAround(Vec3f p, float R)
{
    SelectCentre[0] = ((p.x + viewCentre.x) * viewScale + 1) / 2 * SculptViewWidth + SculptViewLeft;
    SelectCentre[1] = ((p.y + viewCentre.y) * viewScale + 1) / 2 * SculptViewHeight + SculptViewBottom;
    SelectRadius = R * SculptViewWidth * viewScale / 2;
}

inline bool SameBits(const Vec3f& a, const Vec3f& b)
{
    return memcmp(&a, &b, sizeof a) == 0;
}

inline bool SameBits(const Vec3f* a, const Vec3f* b, int count)
{
    return memcmp(a, b, sizeof(Vec3f) * (size_t)count) == 0;
}

inline std::vector<Vec3f> Copy(const Vec3f* p, int count)
{
    return std::vector<Vec3f>(p, p + count);
}

class SculptTest : public ::testing::Test {
protected:
    static constexpr int N = 11;   // the grid's side; vertex Centre sits at the origin
    static constexpr int Centre = (N / 2) * N + N / 2;
    static int At(int x, int y) { return (y + N / 2) * N + (x + N / 2); }

    void SetUp() override
    {
        ResetStatus();
        undoMemoryLimit = (size_t)64 << 20;
        MakeGrid(N);
    }
};
