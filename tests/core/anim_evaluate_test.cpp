// Frame evaluation: which vertices are written, and the vectorised pass
// against the per-vertex arithmetic.
#include <random>

#include "anim/evaluate.h"
#include "anim_fixture.h"

TEST_F(AnimTest, NothingKeyedShowsTheNeutralAndOneKeyShowsItsPose)
{
    RebuildKeyLists();
    EvaluateFrame(33);
    EXPECT_EQ(FrameRange.currentFrame, 33);
    for (int v = 0; v < vertexCount; v++) EXPECT_TRUE(SamePoint(DisplaySlot()[v], neutral[v])) << v;

    PhonemeTrack[0][70] = 40;
    RebuildKeyLists();
    for (int f : {1, 70, 3000}) {
        EvaluateFrame(f);
        for (int v = 0; v < vertexCount; v++) EXPECT_POINT_NEAR(DisplaySlot()[v], PoseSlot(40)[v], 1e-3);
    }
}

TEST_F(AnimTest, SkippedVerticesKeepWhatTheDisplayHeld)
{
    PhonemeTrack[0][10] = 40;
    RebuildKeyLists();
    const Vec3f marker{-7, -7, -7};
    for (int v = 0; v < vertexCount; v++) DisplaySlot()[v] = marker;
    // Vertex 1 was not drawn, vertex 3 lies in a surface that is not animated.
    vertexDrawn[1] = 0;
    vertexGroup[3] = 4;
    groupAnimated[4] = 0;
    visibleOnlyEval = 1;
    EvaluateFrame(10);
    for (int v = 0; v < vertexCount; v++) {
        if (v == 1 || v == 3) EXPECT_TRUE(SamePoint(DisplaySlot()[v], marker)) << v;
        else EXPECT_POINT_NEAR(DisplaySlot()[v], PoseSlot(40)[v], 1e-3);
    }
    visibleOnlyEval = 0;
    EvaluateFrame(10);
    EXPECT_POINT_NEAR(DisplaySlot()[1], PoseSlot(40)[1], 1e-3);
    EXPECT_TRUE(SamePoint(DisplaySlot()[3], marker));
}

TEST_F(AnimTest, NoModelStillMakesTheFrameCurrent)
{
    vertexCount = 0;
    EvaluateFrame(77);
    EXPECT_EQ(FrameRange.currentFrame, 77);
}

// The pass over whole runs must give exactly the bits of the per-vertex
// definition: neutral + (phoneme displacement + performance displacement).
TEST_F(AnimTest, WholeRunsMatchThePerVertexArithmeticBitForBit)
{
    const int V = 103;   // not a multiple of the vector width
    LoadTestModel(V);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    for (int s = 1; s < PoseSlotCount; s++)
        for (int v = 0; v < V; v++) PoseSlot(s)[v] = Vec3f{coord(random), coord(random), coord(random)};
    for (int v = 0; v < V; v++) neutral[v] = PoseSlot(51)[v];
    for (int f = 3; f < 200; f += 17) PhonemeTrack[0][f] = 33 + f % 18;
    for (int f = 9; f < 200; f += 23) PhonemeTrack[1][f] = 1 + f % 50;
    for (int c = 0; c < ChannelCount; c++) {
        PerformanceChannels[c].enabled = 1;
        GroupPoses(c + 1, PerformanceChannels[c].links);
        for (int f = 0; f < 200; f++) {
            PerformanceChannels[c].x[f] = coord(random) / 2;
            PerformanceChannels[c].y[f] = coord(random) / 2;
        }
    }
    for (int v = 0; v < V; v += 7) vertexDrawn[v] = 0;
    groupAnimated[2] = 0;
    for (int v = 40; v < 47; v++) vertexGroup[v] = 2;
    RebuildKeyLists();
    for (int vis = 0; vis < 2; vis++) {
        visibleOnlyEval = vis;
        for (int f : {1, 5, 60, 123, 199}) {
            for (int v = 0; v < V; v++) DisplaySlot()[v] = Vec3f{99, 99, 99};
            EvaluateFrame(f);
            for (int v = 0; v < V; v++) {
                const bool skip = (vis && !vertexDrawn[v]) || !groupAnimated[vertexGroup[v]];
                Vec3f expected{99, 99, 99};
                if (!skip) {
                    const Vec3f ph = PhonemeDisplacement(v), pf = PerformanceDisplacement(f, v), n = neutral[v];
                    expected = Vec3f{n.x + (ph.x + pf.x), n.y + (ph.y + pf.y), n.z + (ph.z + pf.z)};
                }
                ASSERT_TRUE(SamePoint(DisplaySlot()[v], expected)) << "frame " << f << " vertex " << v;
            }
        }
    }
}
