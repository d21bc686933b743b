// The sculpting arithmetic on a small grid: the soft circle selection, the
// four brushes, locked surfaces, and the smoothed copy and normals that a
// stroke computes for its region only.
#include "core/sculpt_fixture.h"

namespace {

TEST_F(SculptTest, TheCircleWeighsByDistanceFromTheAnchorAndSpreadsOneFace)
{
    CircleAround({0, 0, 0}, 4);
    ApplySelection();
    EXPECT_EQ(AnchorVertex, Centre);
    struct Case { int x, y; float weight; float tolerance; const char* what; };
    const Case cases[] = {
        {0, 0, 1.0f, 0, "the anchor"},
        {2, 0, 0.5f, 1e-5f, "half the radius"},
        {0, -3, 0.1464466f, 1e-6f, "a quarter of the radius from the edge: 1 - (cos(pi / 4) + 1) / 2"},
        {4, 0, SpreadWeight, 0, "on the radius, sharing a face with a weighted vertex"},
        {-3, 3, SpreadWeight, 0, "beyond the radius (4.24), sharing a face"},
        {5, 0, 0.0f, 0, "beyond, sharing a face only with a spread vertex"},
        {5, 5, 0.0f, 0, "far outside"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(selectionWeight[At(c.x, c.y)], c.weight, c.tolerance) << c.what;
}

TEST_F(SculptTest, TheAnchorFacesTheViewerAndIsEditable)
{
    // The centre turned away: the nearest vertex that faces the viewer wins,
    // the lower index of the four at the same distance.
    vertexNormals[Centre] = {0, 0, -1};
    CircleAround({0, 0, 0}, 2);
    ApplySelection();
    EXPECT_EQ(AnchorVertex, At(0, -1));
    // Back-facing vertices are still weighed like any other within reach.
    EXPECT_GT(selectionWeight[Centre], 0.1f);

    // A locked surface holds no anchor and no weight, only the spread.
    MakeGrid(N);
    SecondSurfaceFrom(N, N / 2);
    surfaceState[1] = SurfaceLocked;
    CircleAround({1, 0, 0}, 3);
    ApplySelection();
    EXPECT_EQ(vertexGroup[AnchorVertex], 0);
    for (int i = 0; i < vertexCount; i++)
        if (vertexGroup[i] == 1) {
            EXPECT_TRUE(selectionWeight[i] == 0 || selectionWeight[i] == SpreadWeight) << i;
        }

    // Vertex 0 may be the anchor.
    MakeGrid(N);
    CircleAround(DisplaySlot()[0], 2);
    ApplySelection();
    EXPECT_EQ(AnchorVertex, 0);
    EXPECT_EQ(selectionWeight[0], 1.0f);
}

TEST_F(SculptTest, ACircleThatHoldsNoVertexClearsTheSelection)
{
    CircleAround({0, 0, 0}, 3);
    ApplySelection();
    ASSERT_GT(selectionWeight[Centre], 0);
    // Both buttons clicked without a drag.
    SelectRadius = 0;
    ApplySelection();
    for (int i = 0; i < vertexCount; i++) ASSERT_EQ(selectionWeight[i], 0) << i;
    // A circle beside the head, however large its radius in model units.
    CircleAround({9, 0, 0}, 3);
    ApplySelection();
    for (int i = 0; i < vertexCount; i++) ASSERT_EQ(selectionWeight[i], 0) << i;
}

TEST_F(SculptTest, LockedAndHiddenVerticesNeverMove)
{
    MakeGrid(N, 1.0f);   // bumpy, so that smoothing moves the middle too
    SecondSurfaceFrom(N, N / 2 + 1);
    for (int state : {SurfaceLocked, SurfaceHidden}) {
        surfaceState[1] = state;
        CircleAround({0, 0, 0}, 4);
        ApplySelection();
        // A locked vertex sharing a face with the selection counts as selected.
        ASSERT_EQ(selectionWeight[At(1, 0)], SpreadWeight);
        for (int32_t* tool : {&ToolTranslate, &ToolInflate, &ToolToNeutral, &ToolSharpenSmooth}) {
            ToolTranslate = ToolInflate = ToolToNeutral = ToolSharpenSmooth = 0;
            *tool = 1;
            // Away from the neutral, so that To Neutral has somewhere to go.
            for (int i = 0; i < vertexCount; i++) DisplaySlot()[i].z += 3;
            BeginStroke();
            for (int dx : {200, -300, 653}) {
                ApplyTool(dx, 90);
                for (int i = 0; i < vertexCount; i++)
                    ASSERT_TRUE(vertexGroup[i] != 1 || SameBits(DisplaySlot()[i], editStart[i])) << i << " dx " << dx;
            }
            EXPECT_FALSE(SameBits(DisplaySlot()[Centre], editStart[Centre]));
            EndStroke();
        }
    }
}

TEST_F(SculptTest, EachToolMovesAVertexByItsWeightTimesItsDisplacement)
{
    // The view turned a quarter about y: the screen's x runs along model -z.
    float turned[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    memcpy(viewInverse, turned, sizeof turned);
    const int full = Centre, half = At(1, 0);
    // Off the neutral and off the plane, so the smoothed copy differs.
    DisplaySlot()[full] = {0, 0, 2};
    DisplaySlot()[half] = {1, 0, -4};
    selectionWeight[full] = 1.0f;
    selectionWeight[half] = 0.5f;
    const float L = std::sqrt(5.0f * 5.0f * 2);   // length of boundsMin (-5, -5, 0)

    struct Case { int32_t* tool; int dx, dy; };
    const Case cases[] = {
        {&ToolTranslate, 653, 0},      // 4 units along the screen's x at scale 0.5
        {&ToolTranslate, 0, 351},      // 2 units up
        {&ToolToNeutral, 100, 0},      // 100 / 653 x 4 of the way
        {&ToolToNeutral, 200, 0},      // all the way
        {&ToolToNeutral, -50, 0},      // nothing
        {&ToolSharpenSmooth, -400, 0}, // sharpened: as far from the smoothed shape again
        {&ToolSharpenSmooth, 100, 0},
        {&ToolInflate, 653, 0},        // along the normal by 0.1 L
        {&ToolInflate, -300, 77},      // deflates; the vertical drag does not count
    };
    for (const Case& c : cases) {
        ToolTranslate = ToolInflate = ToolToNeutral = ToolSharpenSmooth = 0;
        *c.tool = 1;
        const std::vector<Vec3f> before = Copy(DisplaySlot(), vertexCount);
        BeginStroke();
        ApplyTool(c.dx + 37, c.dy - 11);   // a stroke is not cumulative:
        ApplyTool(c.dx, c.dy);             // only the last vector counts
        for (int i : {full, half}) {
            const Vec3f e = before[i];
            const float w = selectionWeight[i];
            Vec3f o = {0, 0, 0};
            if (c.tool == &ToolTranslate) {
                o = {-0.0f, c.dy / 351.0f * 2, -c.dx / 653.0f * 4};
            } else if (c.tool == &ToolToNeutral) {
                const float s = std::fmin(std::fmax(c.dx / 653.0f, 0), 0.25f) * 4;
                o = {(neutral[i].x - e.x) * s, (neutral[i].y - e.y) * s, (neutral[i].z - e.z) * s};
            } else if (c.tool == &ToolSharpenSmooth) {
                const float s = std::fmin(std::fmax(c.dx / 653.0f, -0.5f), 0.5f) * 2;
                const Vec3f m = editSmoothed[i];
                o = {(m.x - e.x) * s, (m.y - e.y) * s, (m.z - e.z) * s};
            } else {
                const float s = c.dx / 653.0f * 0.1f * L;
                o = {vertexNormals[i].x * s, vertexNormals[i].y * s, vertexNormals[i].z * s};
            }
            const Vec3f got = DisplaySlot()[i];
            EXPECT_NEAR(got.x, e.x + w * o.x, 1e-5) << c.dx << " " << i;
            EXPECT_NEAR(got.y, e.y + w * o.y, 1e-5) << c.dx << " " << i;
            EXPECT_NEAR(got.z, e.z + w * o.z, 1e-5) << c.dx << " " << i;
        }
        // Weight 0 is never written.
        EXPECT_TRUE(SameBits(DisplaySlot()[At(3, 3)], before[At(3, 3)]));
        EndStroke();
        UndoEdit();
        ASSERT_TRUE(SameBits(DisplaySlot(), before.data(), vertexCount));
    }
    // The plain figures: a smoothed copy pulled back past the start, the
    // neutral reached, the normal of the pulled-up vertex.
    ToolTranslate = ToolInflate = ToolToNeutral = 0, ToolSharpenSmooth = 1;
    BeginStroke();
    ApplyTool(-400, 0);
    EXPECT_NEAR(DisplaySlot()[full].z, 2 - (editSmoothed[full].z - 2), 1e-6);
    EXPECT_LT(editSmoothed[full].z, 1.0f);
    EndStroke();
    UndoEdit();
    ToolSharpenSmooth = 0, ToolToNeutral = 1;   // the others are 0 already
    BeginStroke();
    ApplyTool(200, 0);
    EXPECT_TRUE(SameBits(DisplaySlot()[full], neutral[full]));
    EndStroke();
}

TEST_F(SculptTest, TheSmoothedRegionHasTheBitsOfTheWholeMeshAndNothingElseIsRead)
{
    MakeGrid(31, 2.0f);
    // One pass by hand: a corner has one face; the vertex beside it two.
    SmoothCopy(1);
    const Vec3f* p = DisplaySlot();
    auto centroid = [&](int a, int b, int c, int d) {
        Vec3f s = {0, 0, 0};
        for (int v : {a, b, c, d}) s.x += p[v].x, s.y += p[v].y, s.z += p[v].z;
        return Vec3f{s.x / 4, s.y / 4, s.z / 4};
    };
    const Vec3f corner = centroid(0, 1, 32, 31);
    EXPECT_TRUE(SameBits(editSmoothed[0], corner));
    const Vec3f next = centroid(1, 2, 33, 32);
    EXPECT_FLOAT_EQ(editSmoothed[1].z, (corner.z + next.z) / 2);

    SmoothCopy(5);
    const std::vector<Vec3f> whole = Copy(editSmoothed.data(), vertexCount);
    // A region in the middle: its values have the same bits; outside the
    // region nothing is written, and a point outside the rings that five
    // passes reach may hold anything without changing the result.
    std::vector<int32_t> region;
    for (int y = 12; y <= 18; y++)
        for (int x = 13; x <= 16; x++) region.push_back(y * 31 + x);
    for (Vec3f& v : editSmoothed) v = {NAN, NAN, NAN};
    DisplaySlot()[31 * 4 + 4] = {1e30f, -1e30f, 1e30f};
    SmoothCopy(5, region.data(), (int32_t)region.size());
    for (int32_t i : region) EXPECT_TRUE(SameBits(editSmoothed[i], whole[i])) << i;
    int written = 0;
    for (int i = 0; i < vertexCount; i++) written += !std::isnan(editSmoothed[i].x);
    EXPECT_EQ(written, (int)region.size());
    // The region and five rings of faces around it: (4 + 10) x (7 + 10).
    EXPECT_EQ(strokeSmoothedVertices, 14 * 17);
}

TEST_F(SculptTest, AStrokeRecomputesTheNormalsAroundWhatItMovedOnly)
{
    MakeGrid(31, 1.0f);
    ToolTranslate = 0, ToolInflate = 1;
    CircleAround(DisplaySlot()[15 * 31 + 15], 2.5f);
    ApplySelection();
    for (Vec3f& n : vertexNormals) n = {NAN, NAN, NAN};
    BeginStroke();
    ApplyTool(300, 0);
    EndStroke();
    std::vector<Vec3f> local = Copy(vertexNormals.data(), vertexCount);
    ComputeVertexNormals();
    int recomputed = 0;
    for (int i = 0; i < vertexCount; i++) {
        if (std::isnan(local[i].x)) continue;
        recomputed++;
        EXPECT_TRUE(SameBits(local[i], vertexNormals[i])) << i;
    }
    // Every vertex of a face that holds a moved vertex, and no more.
    std::vector<char> expected(vertexCount, 0);
    for (int32_t f = 0; f < faceCount; f++) {
        bool moved = false;
        for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) moved |= selectionWeight[faceIndices[k]] != 0;
        if (moved)
            for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) expected[faceIndices[k]] = 1;
    }
    int expectedCount = 0;
    for (char e : expected) expectedCount += e;
    EXPECT_EQ(recomputed, expectedCount);
    EXPECT_EQ(strokeNormalVertices, expectedCount);
    EXPECT_LT(expectedCount, vertexCount / 4);
}

}  // namespace
