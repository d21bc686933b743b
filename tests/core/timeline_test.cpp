// Key editing on the track arrays: drags of one or several keys that stop
// beside a neighbour and at the ends, a cancel, delete, copy and paste, and
// the keys either side of a frame.
#include <map>
#include <string>

#include "core/anim/timeline.h"
#include "anim_fixture.h"

namespace {

using Keys = std::map<int, int>;   // frame -> pose

Keys TrackKeys(int track)
{
    Keys keys;
    for (int f = 0; f < TrackFrameCount; f++)
        if (PhonemeTrack[track - 1][f] >= 0 && f >= 1 && f <= LastKeyFrame) keys[f] = PhonemeTrack[track - 1][f];
    return keys;
}

void PutKeys(int track, const Keys& keys)
{
    for (auto [f, pose] : keys) PhonemeTrack[track - 1][f] = pose;
}

std::string Show(const Keys& keys)
{
    std::string s;
    for (auto [f, pose] : keys) s += std::to_string(f) + ":" + std::to_string(pose) + " ";
    return s;
}

class Timeline : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        ClearKeySelection();
        Drag.track = 0;
        Clipboard.keys.clear();
    }
};

// One drag per case: the keys picked, the press frame and the frame the
// mouse reaches; the track afterwards, read from the array.
TEST_F(Timeline, DragsMoveThePickedKeysAndStopBesideTheKeysThatStay)
{
    const Keys start = {{1, 33}, {10, 40}, {12, 41}, {20, 42}, {30, 43}, {9990, 44}};
    struct Case {
        const char* name;
        std::vector<int> picked;
        int press, to;
        int shift;
        Keys after;
    } cases[] = {
        {"one key two frames on", {10}, 10, 12, 1, {{1, 33}, {11, 40}, {12, 41}, {20, 42}, {30, 43}, {9990, 44}}},
        {"one key back, stopped after the first", {10}, 10, 0, -8, {{1, 33}, {2, 40}, {12, 41}, {20, 42}, {30, 43}, {9990, 44}}},
        {"two keys keep their spacing", {10, 12}, 11, 16, 5, {{1, 33}, {15, 40}, {17, 41}, {20, 42}, {30, 43}, {9990, 44}}},
        {"two keys stop at the neighbour", {10, 12}, 11, 40, 7, {{1, 33}, {17, 40}, {19, 41}, {20, 42}, {30, 43}, {9990, 44}}},
        {"each key stops at its own neighbour", {12, 30}, 12, 21, 7, {{1, 33}, {10, 40}, {19, 41}, {20, 42}, {37, 43}, {9990, 44}}},
        {"the first key stops at frame 1", {1, 10}, 5, -20, 0, start},
        {"the last key stops at 9999", {9990}, 9990, 20000, 9, {{1, 33}, {10, 40}, {12, 41}, {20, 42}, {30, 43}, {9999, 44}}},
        {"no move", {20}, 20, 20, 0, start},
    };
    for (const Case& c : cases) {
        ClearPhonemes();
        PutKeys(1, start);
        ClearKeySelection();
        for (int f : c.picked) ASSERT_TRUE(SelectKey(1, f)) << c.name;
        BeginKeyDrag(1, c.press);
        // The mouse goes past the stop and back to where it ends.
        DragKeysTo(c.press + (c.to - c.press) * 2);
        EXPECT_EQ(DragKeysTo(c.to), c.shift) << c.name;
        EndKeyDrag();
        EXPECT_EQ(Show(TrackKeys(1)), Show(c.after)) << c.name;
        EXPECT_TRUE(TrackKeys(2).empty()) << c.name;
        // The selection went with the keys.
        for (int f : c.picked) EXPECT_TRUE(KeyIsSelected(1, f + c.shift)) << c.name << " frame " << f;
        EXPECT_EQ(Selection.count, (int)c.picked.size()) << c.name;
    }
}

TEST_F(Timeline, ACancelPutsTheTrackBack)
{
    const Keys start = {{5, 33}, {8, 40}, {40, 41}};
    PutKeys(2, start);
    SelectKey(2, 5);
    SelectKey(2, 8);
    BeginKeyDrag(2, 6);
    EXPECT_EQ(DragKeysTo(30), 24);
    EXPECT_EQ(Show(TrackKeys(2)), Show({{29, 33}, {32, 40}, {40, 41}}));
    CancelKeyDrag();
    EXPECT_EQ(Show(TrackKeys(2)), Show(start));
    EXPECT_EQ(DragKeysTo(31), 0) << "no drag runs any more";
}

TEST_F(Timeline, SelectingDeletingCopyingAndPasting)
{
    PutKeys(1, {{10, 33}, {14, 40}, {20, 41}, {50, 42}});
    PutKeys(2, {{12, 45}});
    // A span picks the keys of its track only; a key of the other track
    // starts another selection.
    EXPECT_EQ(SelectKeysBetween(1, 21, 9), 3);
    EXPECT_EQ(Selection.count, 3);
    EXPECT_FALSE(SelectKey(1, 11)) << "no key there";
    EXPECT_TRUE(SelectKey(2, 12));
    EXPECT_EQ(Selection.track, 2);
    EXPECT_EQ(Selection.count, 1);
    SelectKeysBetween(1, 9, 21);

    EXPECT_EQ(CopySelectedKeys(), 3);
    // Pasted at frame 48 on track 2, same spacing; the key at 12 stays.
    EXPECT_EQ(PasteKeys(2, 48), 3);
    EXPECT_EQ(Show(TrackKeys(2)), Show({{12, 45}, {48, 33}, {52, 40}, {58, 41}}));
    EXPECT_TRUE(KeyIsSelected(2, 52));
    EXPECT_EQ(Selection.count, 3);
    // Over the keys of track 1, and past the last frame only what fits.
    EXPECT_EQ(PasteKeys(1, 44), 3);
    EXPECT_EQ(Show(TrackKeys(1)), Show({{10, 33}, {14, 40}, {20, 41}, {44, 33}, {48, 40}, {50, 42}, {54, 41}}));
    EXPECT_EQ(PasteKeys(1, 9990), 2);
    EXPECT_EQ(TrackKeys(1).count(9990) + TrackKeys(1).count(9994), 2u);

    EXPECT_EQ(DeleteSelectedKeys(), 2);
    EXPECT_EQ(TrackKeys(1).count(9990), 0u);
    EXPECT_EQ(Selection.count, 0);
    EXPECT_EQ(DeleteSelectedKeys(), 0);
}

TEST_F(Timeline, TheKeysEitherSideOfAFrame)
{
    PutKeys(1, {{1, 33}, {20, 40}, {9999, 41}});
    struct Case {
        int frame, before, after;
    } cases[] = {{10, 1, 20}, {20, 1, 9999}, {1, 0, 20}, {9999, 20, 0}, {0, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(PreviousKeyFrame(1, c.frame), c.before) << c.frame;
        EXPECT_EQ(NextKeyFrame(1, c.frame), c.after) << c.frame;
    }
    EXPECT_EQ(NextKeyFrame(2, 0), 0) << "an empty track";
}

}  // namespace
