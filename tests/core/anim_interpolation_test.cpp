// Catmull-Rom interpolation of the phoneme tracks and the range clamps.
#include "core/anim/evaluate.h"
#include "anim_fixture.h"

TEST(CatmullRom, PassesThroughItsInnerPointsAndWeightsSumToOne)
{
    EXPECT_EQ(CatmullRom(7.0f, 3.0f, -2.0f, 11.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(CatmullRom(7.0f, 3.0f, -2.0f, 11.0f, 1.0f), -2.0f);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.9f}) {
        float w[4];
        CatmullRomWeights(t, w);
        EXPECT_FLOAT_EQ(w[0] + w[1] + w[2] + w[3], 1.0f) << t;
        // The weights and the formula give the same bits.
        EXPECT_EQ(CatmullRom(1.5f, -4.0f, 9.25f, 0.3f, t), 1.5f * w[0] + -4.0f * w[1] + 9.25f * w[2] + 0.3f * w[3]);
    }
}

class InterpolationTest : public AnimTest {
protected:
    Vec3f Shown(int f, int v = 2)
    {
        EvaluateFrame(f);
        return DisplaySlot()[v];
    }
    Vec3f Pose(int p, int v = 2) { return PoseSlot(p)[v]; }
};

TEST_F(InterpolationTest, TwoKeysFollowTheCurve)
{
    const int A = 33, B = 43;
    PhonemeTrack[0][10] = A;
    PhonemeTrack[0][20] = B;
    RebuildKeyLists();
    const Vec3f a = Pose(A), b = Pose(B);
    EXPECT_POINT_NEAR(Shown(10), a, 1e-4);
    EXPECT_POINT_NEAR(Shown(15), (Vec3f{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}), 1e-4);
    EXPECT_POINT_NEAR(Shown(20), b, 1e-4);
    // Frame 5: segment 0, t = 0.5, control poses A, A, A, B.
    Shown(5);
    EXPECT_EQ(PhonemeSegments[0].k, 0);
    EXPECT_EQ(PhonemeSegments[0].t, 0.5f);
    EXPECT_POINT_NEAR(Shown(5), (Vec3f{a.x - 0.0625f * (b.x - a.x), a.y - 0.0625f * (b.y - a.y),
                                      a.z - 0.0625f * (b.z - a.z)}), 1e-4);
}

TEST_F(InterpolationTest, ThreeKeysHitEveryKeyedPoseAndOneKeyHoldsEverywhere)
{
    PhonemeTrack[0][10] = 33;
    PhonemeTrack[0][20] = 43;
    PhonemeTrack[0][30] = 35;
    RebuildKeyLists();
    EXPECT_POINT_NEAR(Shown(10), Pose(33), 1e-4);
    EXPECT_POINT_NEAR(Shown(20), Pose(43), 1e-4);
    EXPECT_POINT_NEAR(Shown(30), Pose(35), 1e-4);

    ClearPhonemes();
    PhonemeTrack[0][500] = 40;
    RebuildKeyLists();
    for (int f : {1, 250, 500, 501, 9000, 9999}) EXPECT_POINT_NEAR(Shown(f), Pose(40), 1e-3) << f;
}

TEST_F(InterpolationTest, TheFrameIsClampedIntoTheRange)
{
    PhonemeTrack[0][10] = 33;
    PhonemeTrack[0][20] = 43;
    PhonemeTrack[0][100] = 35;
    PhonemeTrack[0][200] = 40;
    RebuildKeyLists();
    const struct { int start, end, asked, used; } cases[] = {
        {1, 30, 30, 29},       // the end frame uses the segment of end - 1
        {1, 30, 45, 29},
        {100, 300, 50, 100},   // below the start uses the start
        {50, 50, 60, 50},      // an end not above the start uses the start
    };
    for (const auto& c : cases) {
        FrameRange.startFrame = c.start;
        FrameRange.endFrame = c.end;
        FrameRange.startFrame = 1, FrameRange.endFrame = 9999;
        const Vec3f expected = Shown(c.used);
        FrameRange.startFrame = c.start;
        FrameRange.endFrame = c.end;
        EXPECT_TRUE(SamePoint(Shown(c.asked), expected)) << c.asked;
        EXPECT_EQ(FrameRange.currentFrame, c.asked);
    }
}

TEST_F(InterpolationTest, BothTracksAddAndAnUnbuiltTrackAddsNothing)
{
    // Lists never built: both counts 0, so the face is the neutral.
    EXPECT_POINT_NEAR(Shown(10), neutral[2], 0);
    PhonemeTrack[0][10] = 36;
    PhonemeTrack[0][20] = 44;
    PhonemeTrack[1][10] = 36;
    PhonemeTrack[1][20] = 44;
    RebuildKeyLists();
    for (int f : {10, 14, 20}) {
        const Vec3f n = neutral[2];
        const Vec3f shown = Shown(f);
        PhonemeKeys[1].count = 0;
        const Vec3f single = Shown(f);
        PhonemeKeys[1].count = 4;
        EXPECT_POINT_NEAR(shown, (Vec3f{n.x + 2 * (single.x - n.x), n.y + 2 * (single.y - n.y),
                                        n.z + 2 * (single.z - n.z)}), 1e-3) << f;
    }
}

// An imported pause is a key of the rest pose: the mouth closes into the
// neutral and opens out of it along the curve like any other key.
TEST_F(InterpolationTest, RestKeysBoundSegmentsLikeAnyOtherKey)
{
    PhonemeTrack[0][10] = 33;
    PhonemeTrack[0][20] = RestPoseIndex;
    PhonemeTrack[0][30] = RestPoseIndex;
    PhonemeTrack[0][40] = 43;
    RebuildKeyLists();
    const Vec3f a = Pose(33), n = neutral[2], b = Pose(43);
    EXPECT_POINT_NEAR(Shown(10), a, 1e-4);
    EXPECT_POINT_NEAR(Shown(15), (Vec3f{(a.x + n.x) / 2, (a.y + n.y) / 2, (a.z + n.z) / 2}), 1e-4);
    EXPECT_POINT_NEAR(Shown(20), n, 1e-4);
    EXPECT_POINT_NEAR(Shown(35), (Vec3f{(n.x + b.x) / 2, (n.y + b.y) / 2, (n.z + b.z) / 2}), 1e-4);
    // Between two pauses with pauses around them the face is the neutral to the bit.
    ClearPhonemes();
    PhonemeTrack[0][10] = 33;
    for (int f : {20, 30, 40, 50}) PhonemeTrack[0][f] = RestPoseIndex;
    RebuildKeyLists();
    const Vec3f still = Shown(35);
    EXPECT_EQ(memcmp(&still, &n, sizeof n), 0);
}
