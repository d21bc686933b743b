#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/base/status.h"
#include "core/mesh/mesh_store.h"

namespace {

// Loads faces into a fresh store the way the model loader does.
void MakeStore(int vertices, std::initializer_list<std::initializer_list<int>> faces,
               std::vector<int> surfaces = {})
{
    FreeMeshStore();
    AllocateMeshStore(vertices, (int)faces.size());
    vertexCount = vertices;
    faceCount = (int)faces.size();
    faceIndexCount = 0;
    int f = 0;
    for (auto face : faces) {
        faceStart[f] = faceIndexCount;
        for (int i : face) faceIndices[faceIndexCount++] = i;
        faceEnd[f] = faceIndexCount;
        faceSurface[f] = surfaces.empty() ? 0 : surfaces[f];
        f++;
    }
    for (int& s : surfaceState) s = SurfaceEditable;
}

TEST(MeshStore, StartUpStoreIsEmptyAndSafe)
{
    FreeMeshStore();
    AllocateMeshStore(1000, 1000);
    vertexCount = 0;
    faceCount = 0;
    EXPECT_EQ(faceCapacity, 1500);
    EXPECT_EQ(faceIndexCapacity, 35 * 1500);
    StorePose(1);
    FetchPose(51);
    ComputeVertexNormals();
    BuildEdgeList();
    EXPECT_EQ(edgeCount, 0);
}

// The arrays are never cleared by a write: a store allocated over one that
// was used, with or without freeing it first, must still come back zeroed.
TEST(MeshStore, AllocationOverAUsedStoreGivesZeroes)
{
    for (bool freeFirst : {false, true}) {
        FreeMeshStore();
        AllocateMeshStore(300, 200, 20000);
        for (auto* v : {&neutral, &vertexNormals, &undoCopy, &thumbnailSave, &editStart, &editSmoothed, &poseBank})
            std::fill(v->begin(), v->end(), Vec3f{1, 2, 3});
        std::fill(selectionWeight.begin(), selectionWeight.end(), 0.5f);
        for (auto* v : {&vertexGroup, &vertexDrawn, &faceStart, &faceEnd, &faceSurface, &faceIndices, &edgeLow,
                        &edgeHigh, &edgeFace})
            std::fill(v->begin(), v->end(), 7);
        if (freeFirst) FreeMeshStore();
        AllocateMeshStore(300, 200, 20000);
        for (auto* v : {&neutral, &vertexNormals, &undoCopy, &thumbnailSave, &editStart, &editSmoothed, &poseBank})
            EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](Vec3f p) { return p.x == 0 && p.y == 0 && p.z == 0; }));
        EXPECT_TRUE(std::all_of(selectionWeight.begin(), selectionWeight.end(), [](float w) { return w == 0; }));
        for (auto* v : {&vertexGroup, &vertexDrawn, &faceStart, &faceEnd, &faceSurface, &faceIndices, &edgeLow,
                        &edgeHigh, &edgeFace})
            EXPECT_TRUE(std::all_of(v->begin(), v->end(), [](int32_t i) { return i == 0; }));
        EXPECT_EQ(poseBank.size(), (size_t)PoseSlotCount * 300);
        EXPECT_EQ(faceIndices.size(), (size_t)20000);
    }
}

TEST(MeshStore, EdgesAreUniqueInOrderOfFirstAppearance)
{
    // Two quads sharing the edge 1-2, then a two-vertex face.
    MakeStore(7, {{0, 1, 2, 3}, {2, 1, 4, 5}, {6, 5}});
    BuildEdgeList();
    ASSERT_EQ(edgeCount, 4 + 3 + 1);
    EXPECT_EQ(edgeLow[1], 1);
    EXPECT_EQ(edgeHigh[1], 2);
    EXPECT_EQ(edgeFace[1], 0);   // the shared edge keeps the earlier face
    EXPECT_EQ(edgeLow[4], 1);
    EXPECT_EQ(edgeHigh[4], 4);
    EXPECT_EQ(edgeLow[7], 5);    // the two-vertex face gives its edge once
    EXPECT_EQ(edgeHigh[7], 6);
    EXPECT_STREQ(statusText, "made 8 line segments");
}

TEST(MeshStore, VisibleEdgesFollowSurfaceState)
{
    MakeStore(6, {{0, 1, 2}, {3, 4, 5}}, {0, 1});
    surfaceState[0] = SurfaceHidden;
    BuildEdgeList();
    EXPECT_EQ(visibleEdgeCount, 3);
    surfaceState[0] = SurfaceLocked;
    CountVisibleEdges();
    EXPECT_EQ(visibleEdgeCount, 6);
    surfaceState[0] = SurfaceEditable;
}

TEST(MeshStore, NormalsWeighByAreaAndSkipCollinearFaces)
{
    // Vertex 0 is shared by a triangle of area 2 facing +z and one of area
    // 1/2 facing +x: its normal leans four times as far towards +z.
    MakeStore(8, {{2, 0, 1}, {4, 0, 3}, {5, 6, 7}});
    Vec3f* p = DisplaySlot();
    p[0] = {0, 0, 0};
    p[1] = {2, 0, 0}; p[2] = {0, 2, 0};   // counter-clockwise seen from +z
    p[3] = {0, 1, 0}; p[4] = {0, 0, 1};   // counter-clockwise seen from +x
    p[5] = {0, 0, 0}; p[6] = {1, 0, 0}; p[7] = {2, 0, 0};   // collinear
    ComputeVertexNormals();
    const float root17 = std::sqrt(17.0f);
    EXPECT_FLOAT_EQ(vertexNormals[0].x, 1 / root17);
    EXPECT_FLOAT_EQ(vertexNormals[0].y, 0.0f);
    EXPECT_FLOAT_EQ(vertexNormals[0].z, 4 / root17);
    EXPECT_FLOAT_EQ(vertexNormals[1].z, 1.0f);
    EXPECT_FLOAT_EQ(vertexNormals[3].x, 1.0f);
    EXPECT_FLOAT_EQ(vertexNormals[6].x, 0.0f);
    EXPECT_FLOAT_EQ(vertexNormals[6].y, 0.0f);
    EXPECT_FLOAT_EQ(vertexNormals[6].z, 0.0f);
}

TEST(MeshStore, AssignVertexGroupsSkipsLockedSurfaces)
{
    MakeStore(4, {{0, 1, 2}, {1, 2, 3}}, {0, 2});
    AssignVertexGroups();
    EXPECT_EQ(vertexGroup[0], 0);
    EXPECT_EQ(vertexGroup[1], 2);
    surfaceState[2] = SurfaceLocked;
    for (auto& g : vertexGroup) g = 7;
    AssignVertexGroups();
    EXPECT_EQ(vertexGroup[1], 0);
    EXPECT_EQ(vertexGroup[3], 7);
    surfaceState[2] = SurfaceEditable;
}

TEST(MeshStore, PosesCopyWholeSlots)
{
    MakeStore(3, {{0, 1, 2}});
    DisplaySlot()[2] = {1, 2, 3};
    StorePose(7);
    DisplaySlot()[2] = {0, 0, 0};
    FetchPose(7);
    EXPECT_FLOAT_EQ(DisplaySlot()[2].y, 2.0f);
    EXPECT_FLOAT_EQ(PoseSlot(7)[2].z, 3.0f);
}

}  // namespace
