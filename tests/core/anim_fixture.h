// A small model in the mesh store and the animation engine in its start-up
// state, for the animation, scene and export tests.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/anim/channels.h"
#include "core/anim/interpolation.h"
#include "core/anim/phoneme_tracks.h"
#include "core/mesh/mesh_store.h"
#include "core/time/sound.h"
#include "core/time/transport.h"

// Puts the animation state back to how the program starts; the model in the
// store stays, without its file names.
inline void ResetAnimation()
{
    ResetSharedState();
    ResetPhonemeTracks();
    ResetPhonemeSegments();
    ResetChannels();
    visibleOnlyEval = 0;
    templatePath[0] = 0;
    posePath[0] = 0;
    modelPath[0] = 0;
    soundPath[0] = 0;
}

// V vertices, all in surface 0 (animated). The neutral of vertex i is
// (i, 2i, -i); pose p of vertex i is the neutral plus (p, p / 2, 3p) scaled
// by (i + 1), so every pose differs from every other at every vertex and all
// values are exact in floating point.
inline Vec3f TestPosePoint(int p, int i)
{
    if (p == 0 || p == 51) return Vec3f{(float)i, 2.0f * i, -(float)i};
    const float s = (float)(i + 1);
    return Vec3f{(float)i + p * s, 2.0f * i + p * 0.5f * s, -(float)i + 3.0f * p * s};
}

inline void LoadTestModel(int V)
{
    FreeMeshStore();
    AllocateMeshStore(V, 1);
    vertexCount = V;
    faceCount = 0;
    memset(groupAnimated, 0, sizeof groupAnimated);
    groupAnimated[0] = 1;
    for (int i = 0; i < V; i++) {
        neutral[i] = TestPosePoint(0, i);
        for (int p = 0; p < PoseSlotCount; p++) PoseSlot(p)[i] = TestPosePoint(p, i);
        vertexGroup[i] = 0;
        vertexDrawn[i] = 1;
    }
}

class AnimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAnimation();
        LoadTestModel(5);
    }
};

inline bool SamePoint(const Vec3f& a, const Vec3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

inline ::testing::AssertionResult PointNear(const Vec3f& a, const Vec3f& b, double tol)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within " << tol
                                         << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}
#define EXPECT_POINT_NEAR(a, b, tol) EXPECT_TRUE(PointNear((a), (b), (tol)))
