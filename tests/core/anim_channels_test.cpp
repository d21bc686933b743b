// Performance channels: pad weights, group mapping, channel displacement.
#include "core/anim/evaluate.h"
#include "anim_fixture.h"

// The corners each give one pose the whole weight and the centre gives none; at (0.5, 0) the four
// weights are 0.1875, 0.0625, 0.1875 and 0.0625.
TEST(PadWeights, AtThePositionsThatMatter)
{
    const struct { float x, y, w[4]; } cases[] = {
        {0, 0, {0, 0, 0, 0}},
        {1, 1, {1, 0, 0, 0}},
        {-1, 1, {0, 1, 0, 0}},
        {1, -1, {0, 0, 1, 0}},
        {-1, -1, {0, 0, 0, 1}},
        {1, 0, {0.5f, 0, 0.5f, 0}},
        {0.5f, 0, {0.1875f, 0.0625f, 0.1875f, 0.0625f}},
        {3, 4, {5, -2.5f, -3, 1.5f}},   // outside the square: not clamped
    };
    for (const auto& c : cases) {
        float w[4];
        PadWeights(c.x, c.y, w);
        for (int k = 0; k < 4; k++) EXPECT_FLOAT_EQ(w[k], c.w[k]) << c.x << "," << c.y << " w" << k;
    }
}

// Poses go to groups in fours: 1 to 4 are group 1 and 32 is group 8, while pose 0 and pose 33 both
// map to group 0.
TEST(Groups, MappingAndStartUpNames)
{
    EXPECT_EQ(GroupOfPose(1), 1);
    EXPECT_EQ(GroupOfPose(4), 1);
    EXPECT_EQ(GroupOfPose(5), 2);
    EXPECT_EQ(GroupOfPose(32), 8);
    EXPECT_EQ(GroupOfPose(33), 0);
    EXPECT_EQ(GroupOfPose(0), 0);
    int32_t poses[4];
    GroupPoses(3, poses);
    EXPECT_EQ(poses[0], 9);
    EXPECT_EQ(poses[3], 12);
    // Pose 21 lies in group 6, which spans poses 21 to 24.
    SelectedPose = 4 * 5 + 1;
    EXPECT_EQ(CurrentGroup(), 6);
    SelectedPose = 1;
    SetDefaultGroupNames();
    EXPECT_STREQ(GroupNames[0], "group0");
    EXPECT_STREQ(GroupNames[7], "group7");
}

class ChannelTest : public AnimTest {
protected:
    // Channel c links the four poses of group c + 1 and gets a pad position at the one frame
    // given.
    void Enable(int c, int frame, float x, float y)
    {
        PerformanceChannel& ch = PerformanceChannels[c];
        ch.enabled = 1;
        GroupPoses(c + 1, ch.links);
        ch.x[frame] = x;
        ch.y[frame] = y;
    }
    // Pose v's displacement from the neutral, scaled; the tests pass the 1.3 the channels apply.
    Vec3f Offset(int pose, int v, float scale)
    {
        const Vec3f p = PoseSlot(pose)[v], n = neutral[v];
        return Vec3f{scale * (p.x - n.x), scale * (p.y - n.y), scale * (p.z - n.z)};
    }
};

TEST_F(ChannelTest, CornerMovesByTheGainAndCentreAddsNothing)
{
    // Pad (1, 1) weights only the first link, pose 1; at frame 8 the pad sits at the centre.
    Enable(0, 7, 1, 1);
    Enable(0, 8, 0, 0);
    for (int v = 0; v < vertexCount; v++) {
        const Vec3f d = PerformanceDisplacement(7, v);
        EXPECT_POINT_NEAR(d, Offset(1, v, 1.3f), 1e-3);
        EXPECT_POINT_NEAR(PerformanceDisplacement(8, v), (Vec3f{0, 0, 0}), 0);
    }
    // The states were last prepared for frame 8, the last frame read.
    EXPECT_EQ(channelStatesFrame, 8);
}

TEST_F(ChannelTest, ChannelsAddAndADisabledOneAddsNothing)
{
    // Channel 2 links poses 9 to 12 and its corner (-1, -1) picks the fourth, pose 12.
    Enable(0, 5, 1, 1);    // pose 1 fully
    Enable(2, 5, -1, -1);  // pose 12 fully
    Enable(5, 5, 1, -1);   // pose 23, then disabled
    PerformanceChannels[5].enabled = 0;
    const int v = 3;
    const Vec3f a = Offset(1, v, 1.3f), b = Offset(12, v, 1.3f);
    EXPECT_POINT_NEAR(PerformanceDisplacement(5, v), (Vec3f{a.x + b.x, a.y + b.y, a.z + b.z}), 1e-3);
    // The display slot gets the neutral plus the sum of the enabled channels.
    EvaluateFrame(5);
    const Vec3f n = neutral[v];
    EXPECT_POINT_NEAR(DisplaySlot()[v], (Vec3f{n.x + a.x + b.x, n.y + a.y + b.y, n.z + a.z + b.z}), 1e-3);
}

TEST_F(ChannelTest, ClearingKeepsTheSamplesForTheNextRecording)
{
    Enable(3, 20, 1, 1);
    CurrentChannel = 3;
    ClearCurrentChannel();
    EXPECT_EQ(PerformanceChannels[3].enabled, 0);
    EXPECT_EQ(PerformanceDisplacement(20, 1).x, 0.0f);
    // Recording again enables the channel; the old frame 20 is back in effect.
    PerformanceChannels[3].enabled = 1;
    // The re-enabled channel has its frame 20 states prepared before the displacement is read; pad
    // (1, 1) picks pose 13.
    PrepareChannelStates(20);
    EXPECT_POINT_NEAR(PerformanceDisplacement(20, 1), Offset(13, 1, 1.3f), 1e-3);
}

TEST_F(ChannelTest, LinksThatAreNoPoseAddNothing)
{
    // A channel enabled before its links were set (all 0) must not read the
    // display slot it is writing.
    PerformanceChannels[1].enabled = 1;
    PerformanceChannels[1].x[4] = 1;
    PerformanceChannels[1].y[4] = 1;
    EvaluateFrame(4);
    // A second evaluation would pick up anything the first one fed back into the display slot.
    EvaluateFrame(4);
    for (int v = 0; v < vertexCount; v++) EXPECT_TRUE(SamePoint(DisplaySlot()[v], neutral[v]));
}
