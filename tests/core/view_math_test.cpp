/*
 * Tests view-fitting helpers that read the global mesh store. CountedBox bounds either the visible
 * or the selected vertices and returns how many it counted. FitScaleAndCentre turns such a box
 * into a scale and a negated centre, and refuses a degenerate box by returning 0 without touching
 * its outputs. Also tested are WireframeStep's thinning of edges and InvertMatrix on regular and
 * singular matrices. MakePoints refills the store before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/mesh_store.h"
#include "core/mesh/view_math.h"

namespace {

// Rebuilds the global store with just these vertices and no faces, and marks every surface
// editable, so earlier tests leave no hidden or selected state.
void MakePoints(std::initializer_list<Vec3f> points)
{
    FreeMeshStore();
    AllocateMeshStore((int)points.size(), 1);
    vertexCount = (int)points.size();
    faceCount = 0;
    int i = 0;
    for (Vec3f p : points) DisplaySlot()[i++] = p;
    for (int& s : surfaceState) s = SurfaceEditable;
}

TEST(ViewMath, FitOfTwoByFourByOneBoxIsPointFourFiveAndCentred)
{
    MakePoints({{1, 2, 3}, {3, 6, 4}, {2, 3, 3.5f}});
    Vec3f lo{}, hi{};
    ASSERT_EQ(CountedBox(0, &lo, &hi), 3);
    float scale = 0;
    Vec3f centre{};
    ASSERT_EQ(FitScaleAndCentre(lo, hi, &scale, &centre), 1);
    EXPECT_FLOAT_EQ(scale, 0.45f);
    // The centre is the negated box midpoint: x is -(1 + 3) / 2 = -2, y is -(2 + 6) / 2 = -4, z is
    // -(3 + 4) / 2 = -3.5.
    EXPECT_FLOAT_EQ(centre.x, -2.0f);
    EXPECT_FLOAT_EQ(centre.y, -4.0f);
    EXPECT_FLOAT_EQ(centre.z, -3.5f);
}

TEST(ViewMath, BoxCountsSelectedOrVisibleVertices)
{
    MakePoints({{0, 0, 0}, {10, 0, 0}, {0, 20, 0}, {1, 1, 1}});
    // Vertex 2, at y = 20, goes to surface 3, which is then hidden, so the visible box ends at y =
    // 1.
    vertexGroup[2] = 3;
    surfaceState[3] = SurfaceHidden;
    Vec3f lo{}, hi{};
    EXPECT_EQ(CountedBox(0, &lo, &hi), 3);   // the hidden surface's vertex is left out
    EXPECT_FLOAT_EQ(hi.x, 10);
    EXPECT_FLOAT_EQ(hi.y, 1);

    // A weight of 0.5 counts as selected, like 1.0.
    selectionWeight[3] = 0.5f;
    selectionWeight[2] = 1.0f;                // selection counts even on a hidden surface
    EXPECT_EQ(CountedBox(1, &lo, &hi), 2);
    EXPECT_FLOAT_EQ(lo.x, 0);
    EXPECT_FLOAT_EQ(hi.y, 20);
}

TEST(ViewMath, NothingToFitLeavesTheViewAlone)
{
    MakePoints({{5, 5, 5}, {1, 1, 1}});
    Vec3f lo{7, 7, 7}, hi{8, 8, 8};
    // With nothing counted, lo and hi keep their old values.
    EXPECT_EQ(CountedBox(1, &lo, &hi), 0);   // nothing selected
    EXPECT_FLOAT_EQ(lo.x, 7);

    float scale = 0.5f;
    Vec3f centre{1, 2, 3};
    EXPECT_EQ(FitScaleAndCentre({5, 5, 5}, {5, 5, 5}, &scale, &centre), 0);   // a single point
    EXPECT_FLOAT_EQ(scale, 0.5f);
    EXPECT_FLOAT_EQ(centre.y, 2);
    // An infinite extent is refused like a zero one.
    EXPECT_EQ(FitScaleAndCentre({0, 0, 0}, {INFINITY, 0, 0}, &scale, &centre), 0);
    EXPECT_FLOAT_EQ(scale, 0.5f);
}

TEST(ViewMath, WireframeStepThinsToAbout5500Edges)
{
    // The cases fit a step of visible / 5500 with a minimum of 1; for example, 131070 / 5500 gives
    // 23.
    struct { int visible, step; } cases[] = {
        {0, 1}, {5500, 1}, {10999, 1}, {11000, 2}, {16499, 2}, {16500, 3}, {131070, 23},
    };
    for (auto c : cases) {
        EXPECT_EQ(WireframeStep(c.visible), c.step) << c.visible;
        // The pass visits edges 0, s, 2s, ...: never more than 11000 lines.
        const int visited = (c.visible + c.step - 1) / c.step;
        EXPECT_LE(visited, 11000) << c.visible;
    }
}

// Row-by-column 4x4 product; out must not be a or b, since it is cleared while being filled.
void Multiply(const float a[4][4], const float b[4][4], float out[4][4])
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) {
            out[r][c] = 0;
            for (int k = 0; k < 4; k++) out[r][c] += a[r][k] * b[k][c];
        }
}

TEST(ViewMath, InvertMatrixGivesTheInverseOfRotationsAndGeneralMatrices)
{
    const float yaw = 0.7f, pitch = -0.3f;
    // Rx(pitch) * Ry(yaw), as the view composes them.
    const float rx[4][4] = {{1, 0, 0, 0}, {0, cosf(pitch), -sinf(pitch), 0}, {0, sinf(pitch), cosf(pitch), 0}, {0, 0, 0, 1}};
    const float ry[4][4] = {{cosf(yaw), 0, sinf(yaw), 0}, {0, 1, 0, 0}, {-sinf(yaw), 0, cosf(yaw), 0}, {0, 0, 0, 1}};
    float rotation[4][4];
    Multiply(rx, ry, rotation);
    const float general[4][4] = {{2, 0, 1, 3}, {1, 3, 0, -1}, {0, 1, 4, 2}, {5, -2, 1, 1}};
    // Pointers to whole 4x4 arrays let both matrices go through one loop.
    const float (*matrices[])[4][4] = {&rotation, &general};
    for (auto* m : matrices) {
        float inverse[4][4], product[4][4];
        ASSERT_TRUE(InvertMatrix(*m, inverse));
        Multiply(*m, inverse, product);
        for (int r = 0; r < 4; r++)
            for (int c = 0; c < 4; c++)
                EXPECT_NEAR(product[r][c], r == c ? 1.0f : 0.0f, 1e-5) << r << "," << c;
    }
    // A rotation's inverse is its transpose.
    float inverse[4][4];
    InvertMatrix(rotation, inverse);
    EXPECT_NEAR(inverse[0][2], rotation[2][0], 1e-6);
}

TEST(ViewMath, SingularMatrixGivesIdentityAndSaysSoByItsResult)
{
    // Row 2 is twice row 1, so the determinant is zero.
    const float singular[4][4] = {{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    float out[4][4] = {};
    // Captures stdout to check that InvertMatrix prints nothing itself.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(InvertMatrix(singular, out));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the window prints the diagnostic";
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(out[r][c], r == c ? 1.0f : 0.0f);
}

}  // namespace
