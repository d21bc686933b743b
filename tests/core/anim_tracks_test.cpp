// Pose table, phoneme tracks and their key lists.
#include <vector>

#include "core/anim/pose_table.h"
#include "anim_fixture.h"

// Pose 0 and 51 have empty labels, as do the out-of-range -1 and 54; poses 1 to 32 are labelled by
// their number in four digits.
TEST(PoseTable, LabelsOfEveryKindOfIndex)
{
    const struct { int pose; const char* label; } cases[] = {
        {0, ""}, {1, "0001"}, {32, "0032"}, {33, "AH"}, {35, "OO/W"}, {45, "BIG AH"},
        {46, "VV/FF"}, {50, "Spare"}, {51, ""}, {-1, ""}, {54, ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(PoseLabel(c.pose), c.label) << c.pose;
    // The table entry for 51 is read directly as well as through PoseLabel.
    EXPECT_STREQ(PoseTable[51].label, "");
}

struct KeyListCase {
    const char* name;
    std::vector<std::pair<int, int>> stored;   // (frame, pose) written into track 1
    std::vector<std::pair<int, int>> expected; // the key list after a rebuild
};

TEST_F(AnimTest, KeyListsWithSentinels)
{
    // Each rebuilt list is sorted by frame and has two more entries than stored keys: frame 0
    // takes the first key's pose and frame 9999 the last key's. With no keys both take 51. Stored
    // frames 0 and 10000 are ignored, and a key at 9999 appears twice.
    const KeyListCase cases[] = {
        {"no keys", {}, {{0, 51}, {9999, 51}}},
        {"one key", {{10, 35}}, {{0, 35}, {10, 35}, {9999, 35}}},
        {"two keys", {{20, 43}, {10, 33}}, {{0, 33}, {10, 33}, {20, 43}, {9999, 43}}},
        {"three keys", {{30, 1}, {10, 33}, {20, 43}}, {{0, 33}, {10, 33}, {20, 43}, {30, 1}, {9999, 1}}},
        {"frames 0 and 10000 never enter", {{0, 7}, {10000, 8}, {5, 9}}, {{0, 9}, {5, 9}, {9999, 9}}},
        {"key at 9999", {{9999, 40}}, {{0, 40}, {9999, 40}, {9999, 40}}},
    };
    for (const KeyListCase& c : cases) {
        ClearPhonemes();
        for (auto [f, pose] : c.stored) PhonemeTrack[0][f] = pose;
        RebuildKeyLists();
        const PhonemeKeyList& list = PhonemeKeys[0];
        // ASSERT stops the loop here, so the entry checks below never index past the expected
        // vector.
        ASSERT_EQ(list.count, (int)c.expected.size()) << c.name;
        for (int i = 0; i < list.count; i++) {
            EXPECT_EQ(list.keys[i].frame, c.expected[i].first) << c.name << " entry " << i;
            EXPECT_EQ(list.keys[i].pose, c.expected[i].second) << c.name << " entry " << i;
        }
        // Track 2 was never keyed: its list is the empty one.
        EXPECT_EQ(PhonemeKeys[1].count, 2);
    }
}

// ClearPhonemes resets only the track arrays: frames 0 and 10000 become 51 and the rest become -1.
// PhonemeKeys[1] keeps its old three entries until RebuildKeyLists runs.
TEST_F(AnimTest, ClearLeavesKeyListsUntilTheNextRebuild)
{
    PhonemeTrack[1][12] = 35;
    RebuildKeyLists();
    ClearPhonemes();
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(PhonemeTrack[t][0], 51);
        EXPECT_EQ(PhonemeTrack[t][10000], 51);
        for (int f = 1; f <= 9999; f++) ASSERT_EQ(PhonemeTrack[t][f], -1) << f;
    }
    EXPECT_EQ(PhonemeKeys[1].count, 3);
    EXPECT_EQ(TrackHasKeys(2), 0);
    RebuildKeyLists();
    EXPECT_EQ(PhonemeKeys[1].count, 2);
}

// RebuildKeyLists keeps the current frame and evaluates it. With one key, frame 17 shows pose 40
// at every vertex.
TEST_F(AnimTest, RebuildShowsTheCurrentFrame)
{
    PhonemeTrack[0][10] = 40;
    FrameRange.currentFrame = 17;
    RebuildKeyLists();
    EXPECT_EQ(FrameRange.currentFrame, 17);
    for (int i = 0; i < vertexCount; i++) EXPECT_POINT_NEAR(DisplaySlot()[i], PoseSlot(40)[i], 1e-3);
}
