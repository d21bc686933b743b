// The EDIT commands and the edit history: strokes and commands undone one
// step at a time, bit for bit, within the history's depth and memory.
#include <string>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim_fixture.h"
#include "core/sculpt_fixture.h"

namespace {

// One stroke of the current selection with the tool given.
void Stroke(int32_t* tool, int dx, int dy)
{
    ToolTranslate = ToolInflate = ToolToNeutral = ToolSharpenSmooth = 0;
    *tool = 1;
    BeginStroke();
    ApplyTool(dx / 2, dy / 2);
    ApplyTool(dx, dy);
    EndStroke();
}

bool Says(const char* text)
{
    return std::string(statusText).find(text) != std::string::npos;
}

TEST_F(SculptTest, FortyStrokesUndoThirtyTwoStepsBackBitForBit)
{
    MakeGrid(N, 1.0f);
    CircleAround({0, 0, 0}, 3.5f);
    ApplySelection();
    int32_t* tools[] = {&ToolTranslate, &ToolInflate, &ToolToNeutral, &ToolSharpenSmooth};
    std::vector<std::vector<Vec3f>> shapes = {Copy(DisplaySlot(), vertexCount)};
    for (int s = 1; s <= 40; s++) {
        Stroke(tools[s % 4], 40 + 9 * s, 7 * s - 100);
        shapes.push_back(Copy(DisplaySlot(), vertexCount));
        ASSERT_FALSE(SameBits(shapes[s].data(), shapes[s - 1].data(), vertexCount)) << s;
    }
    ASSERT_EQ(EditStepCount(), UndoDepth);
    // The first undo is the one-level undo: back to undoCopy.
    const std::vector<Vec3f> oneLevel = Copy(undoCopy.data(), vertexCount);
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), oneLevel.data(), vertexCount));
    EXPECT_TRUE(SameBits(DisplaySlot(), shapes[39].data(), vertexCount));
    for (int u = 2; u <= 32; u++) {
        UndoEdit();
        ASSERT_TRUE(SameBits(DisplaySlot(), shapes[40 - u].data(), vertexCount)) << "undo " << u;
    }
    EXPECT_TRUE(Says("0 more steps"));
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), shapes[8].data(), vertexCount));
    EXPECT_TRUE(Says("Nothing to undo"));
}

TEST_F(SculptTest, TheFirstUndoAfterAStrokeIsTheShapeItBeganFromWhateverWasShownSince)
{
    const std::vector<Vec3f> loaded = Copy(DisplaySlot(), vertexCount);
    // Something else shows another head (a frame, a pose), then a stroke.
    for (int i = 0; i < vertexCount; i++) DisplaySlot()[i].z = 0.25f * (i % 5);
    const std::vector<Vec3f> shown = Copy(DisplaySlot(), vertexCount);
    CircleAround({0, 0, 0}, 3);
    ApplySelection();
    Stroke(&ToolTranslate, 120, 40);
    // And another frame is shown before the undo.
    for (int i = 0; i < vertexCount; i++) DisplaySlot()[i].x += 1;
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), undoCopy.data(), vertexCount));
    EXPECT_TRUE(SameBits(DisplaySlot(), shown.data(), vertexCount));
    // What was shown before the stroke is a step of its own.
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), loaded.data(), vertexCount));
    // A right click without a drag is a stroke too: its undo changes nothing.
    Stroke(&ToolTranslate, 120, 40);
    const std::vector<Vec3f> again = Copy(DisplaySlot(), vertexCount);
    Stroke(&ToolTranslate, 0, 0);
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), again.data(), vertexCount));
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), loaded.data(), vertexCount));
}

class EditCommands : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        LoadTestModel(13);
        viewScale = 1.0f;
        SetIdentity(viewInverse);
        ToolTranslate = 1, ToolInflate = 0, ToolToNeutral = 0, ToolSharpenSmooth = 0;
        undoMemoryLimit = (size_t)64 << 20;
        for (int32_t& state : surfaceState) state = SurfaceEditable;
        ClearEditHistory();
    }
    struct Bank {
        std::vector<Vec3f> poses, neutral;
    };
    static Bank TakeBank()
    {
        return {Copy(poseBank.data(), PoseSlotCount * vertexCount), Copy(::neutral.data(), vertexCount)};
    }
    static bool SameBank(const Bank& b)
    {
        // Slots 1..51 and the neutral; slot 0 is the display.
        return SameBits(b.poses.data() + vertexCount, PoseSlot(1), 51 * vertexCount) &&
               SameBits(b.neutral.data(), ::neutral.data(), vertexCount);
    }
    // Vertex 7 moved by (0, 1, 0) on the neutral shape.
    static void LiftVertexSeven()
    {
        EditNeutral();
        for (float& w : selectionWeight) w = 0;
        selectionWeight[7] = 1;
        BeginStroke();
        ApplyTool(0, 351);   // 351 / 702 x 2 / viewScale 1 = 1 unit up
        EndStroke();
    }
};

TEST_F(EditCommands, DeformPosesCarriesTheStrokeIntoEveryPoseAndUndoesBitForBit)
{
    const Bank before = TakeBank();
    LiftVertexSeven();
    const std::vector<Vec3f> shown = Copy(DisplaySlot(), vertexCount);
    DeformPoses();
    for (int p = 1; p <= 50; p++)
        for (int i = 0; i < vertexCount; i++) {
            const Vec3f was = before.poses[(size_t)p * vertexCount + i];
            const Vec3f want = i == 7 ? Vec3f{was.x, was.y + 1, was.z} : was;
            ASSERT_TRUE(SameBits(PoseSlot(p)[i], want)) << "pose " << p << " vertex " << i;
        }
    EXPECT_TRUE(SameBits(neutral.data(), shown.data(), vertexCount));
    EXPECT_TRUE(SameBits(PoseSlot(RestPoseIndex), neutral.data(), vertexCount));
    EvaluateFrame(1);   // the pose index notices a write without PosesChanged

    FetchPose(20);      // something else shown meanwhile
    UndoEdit();
    EXPECT_TRUE(Says("Deform Poses"));
    EXPECT_TRUE(SameBank(before));
    EXPECT_TRUE(SameBits(DisplaySlot(), shown.data(), vertexCount));
    EvaluateFrame(1);
}

// A stroke whose release never came (the button let go outside the window)
// is still a step of its own, before the command's.
TEST_F(EditCommands, ACommandRecordsAStrokeStillOpenFirst)
{
    const std::vector<Vec3f> before = Copy(DisplaySlot(), vertexCount);
    for (float& w : selectionWeight) w = 0;
    selectionWeight[7] = 1;
    BeginStroke();
    ApplyTool(0, 351);
    const std::vector<Vec3f> stroked = Copy(DisplaySlot(), vertexCount);
    ReplaceNeutral();
    EXPECT_FALSE(StrokeOpen());
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), stroked.data(), vertexCount)) << "Replace Neutral undone";
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), before.data(), vertexCount)) << "the stroke undone";
}

TEST_F(EditCommands, PosesStoredAfterACommandStayWhenItIsUndone)
{
    const Bank before = TakeBank();
    LiftVertexSeven();
    DeformPoses();
    FetchPose(3);
    StorePose(5);   // the pose panel's store button
    const std::vector<Vec3f> stored = Copy(PoseSlot(5), vertexCount);
    UndoEdit();
    EXPECT_TRUE(SameBits(PoseSlot(5), stored.data(), vertexCount));
    for (int p : {1, 4, 6, 50}) EXPECT_TRUE(SameBits(PoseSlot(p), before.poses.data() + (size_t)p * vertexCount, vertexCount)) << p;
    EXPECT_TRUE(SameBits(neutral.data(), before.neutral.data(), vertexCount));
    EXPECT_TRUE(Says("1 pose slot written since kept")) << statusText;
    EvaluateFrame(1);
}

TEST_F(EditCommands, StabilizePosesAlignsEveryPoseAtTheAnchor)
{
    const Bank before = TakeBank();
    for (int32_t anchor : {12, 0}) {
        AnchorVertex = anchor;
        StabilizePoses();
        for (int p = 1; p <= 50; p++) {
            const Vec3f* was = before.poses.data() + (size_t)p * vertexCount;
            // Equal values (x - x is +0 where the display may hold -0).
            ASSERT_TRUE(PointNear(PoseSlot(p)[anchor], DisplaySlot()[anchor], 0)) << p;
            const Vec3f d = {was[anchor].x - PoseSlot(p)[anchor].x, was[anchor].y - PoseSlot(p)[anchor].y,
                             was[anchor].z - PoseSlot(p)[anchor].z};
            for (int i = 0; i < vertexCount; i++)
                ASSERT_TRUE(SameBits(PoseSlot(p)[i], {was[i].x - d.x, was[i].y - d.y, was[i].z - d.z})) << p << " " << i;
        }
        EvaluateFrame(1);
        uint32_t versions[PoseSlotCount];
        memcpy(versions, poseVersion, sizeof versions);
        UndoEdit();
        EXPECT_TRUE(SameBank(before));
        // Frame evaluation is told about every slot written back.
        for (int p = 1; p <= 50; p++) EXPECT_NE(poseVersion[p], versions[p]) << p;
    }
    // Before any circle there is no anchor: nothing changes, and it says why.
    AnchorVertex = -1;
    StabilizePoses();
    EXPECT_TRUE(SameBank(before));
    EXPECT_TRUE(Says("anchor"));
}

TEST_F(EditCommands, EditNeutralThenReplaceNeutralLeavesTheNeutral)
{
    const Bank before = TakeBank();
    FetchPose(4);
    EditNeutral();
    EXPECT_TRUE(SameBits(DisplaySlot(), neutral.data(), vertexCount));
    EXPECT_EQ(EditStepCount(), 2);   // the pose shown, then Edit Neutral
    ReplaceNeutral();
    EXPECT_TRUE(SameBank(before));
    // Nothing changed: no step was kept for it.
    EXPECT_EQ(EditStepCount(), 2);
    UndoEdit();
    EXPECT_TRUE(SameBits(DisplaySlot(), PoseSlot(4), vertexCount));
}

TEST_F(EditCommands, ReplaceNeutralMovesTheRestFramesButNotAPoseKey)
{
    const std::vector<Vec3f> pose40 = Copy(PoseSlot(40), vertexCount);
    LiftVertexSeven();
    const std::vector<Vec3f> lifted = Copy(DisplaySlot(), vertexCount);
    ReplaceNeutral();
    EXPECT_TRUE(SameBits(PoseSlot(40), pose40.data(), vertexCount));
    // No phoneme key: every frame is the rest pose, now the lifted head.
    RebuildKeyLists();
    EvaluateFrame(20);
    for (int i = 0; i < vertexCount; i++) EXPECT_POINT_NEAR(DisplaySlot()[i], lifted[i], 0) << i;
    // On a key of pose 40 the head is that pose as it was.
    PhonemeTrack[0][10] = 40;
    RebuildKeyLists();
    EvaluateFrame(10);
    for (int i = 0; i < vertexCount; i++) EXPECT_POINT_NEAR(DisplaySlot()[i], pose40[i], 1e-4) << i;
    // Undone, the rest frames show the old neutral again.
    UndoEdit();
    PhonemeTrack[0][10] = NoKey;
    RebuildKeyLists();
    EvaluateFrame(20);
    EXPECT_FLOAT_EQ(DisplaySlot()[7].y, TestPosePoint(0, 7).y);
}

TEST_F(SculptTest, TheHistoryKeepsWithinItsMemoryAndSaysOnceWhenItDropsSteps)
{
    // A 65,536-point head and strokes of about 3,000 points.
    MakeGrid(256, 0.5f);
    CircleAround({0, 0, 0}, 31);
    ApplySelection();
    int selected = 0;
    for (float w : selectionWeight) selected += w != 0;
    ASSERT_GT(selected, 2500);
    ASSERT_LT(selected, 3500);
    for (int s = 0; s < UndoDepth; s++) Stroke(s % 2 ? &ToolTranslate : &ToolInflate, 50 + s, 20);
    EXPECT_EQ(EditStepCount(), UndoDepth);
    EXPECT_LT(EditHistoryBytes(), (size_t)2 << 20);
    EXPECT_FALSE(Says("dropped"));

    // About four strokes' worth: the oldest go, said once.
    const size_t stroke = EditHistoryBytes() / UndoDepth;
    undoMemoryLimit = 4 * stroke + stroke / 2;
    Stroke(&ToolTranslate, 80, 0);
    EXPECT_LE(EditHistoryBytes(), undoMemoryLimit);
    const int kept = EditStepCount();
    EXPECT_GE(kept, 3);
    EXPECT_LE(kept, 5);
    EXPECT_TRUE(Says("Undo keeps the last")) << statusText;
    statusText[0] = 0;
    Stroke(&ToolTranslate, 90, 0);
    EXPECT_EQ(statusText[0], 0);
    EXPECT_LE(EditHistoryBytes(), undoMemoryLimit);
    while (EditStepCount() > 0) UndoEdit();
    EXPECT_TRUE(Says("0 more steps"));

    // A model load forgets everything.
    Stroke(&ToolTranslate, 90, 0);
    ClearEditHistory();
    const std::vector<Vec3f> now = Copy(DisplaySlot(), vertexCount);
    UndoEdit();
    EXPECT_TRUE(Says("Nothing to undo"));
    EXPECT_TRUE(SameBits(DisplaySlot(), now.data(), vertexCount));
    // Another head shown since (a frame): undo returns to the one the
    // history began with, as the one-level undo returns to the loaded shape.
    DisplaySlot()[5].x += 1;
    UndoEdit();
    EXPECT_TRUE(Says("Undid the change of the head shown")) << statusText;
    EXPECT_TRUE(SameBits(DisplaySlot(), now.data(), vertexCount));
}

}  // namespace

namespace {

// Changes of the keys between which other frames were shown: each is one
// step, the frames shown in between are none, and undo and redo return to
// the keys, the frame and the head from before and after each.
TEST_F(EditCommands, KeyStepsAreStepsAndTheFramesShownBetweenThemAreNot)
{
    RebuildKeyLists();
    ClearEditHistory();
    struct Moment {
        std::vector<int32_t> track;
        int32_t frame;
        std::vector<Vec3f> head;
    };
    auto now = [] {
        return Moment{std::vector<int32_t>(PhonemeTrack[0], PhonemeTrack[0] + TrackFrameCount), FrameRange.currentFrame,
                      Copy(DisplaySlot(), vertexCount)};
    };
    auto same = [&](const Moment& m) {
        return m.track == std::vector<int32_t>(PhonemeTrack[0], PhonemeTrack[0] + TrackFrameCount) &&
               m.frame == FrameRange.currentFrame && SameBits(DisplaySlot(), m.head.data(), vertexCount);
    };
    auto key = [](int frame, int pose) {
        FrameRange.currentFrame = frame;
        OpenKeyStep("key");
        PhonemeTrack[0][frame] = pose;
        RebuildKeyLists();
        CloseKeyStep();
    };
    // A key at 10, then frame 20 shown (as the arrows or a click show it),
    // then a key there: two steps.
    key(10, 40);
    const Moment afterFirst = now();
    FrameRange.currentFrame = 20;
    EvaluateFrame(20);
    const Moment beforeSecond = now();
    key(20, 45);
    const Moment afterSecond = now();
    EXPECT_EQ(EditStepCount(), 2);
    // A key step that changed nothing is none.
    key(20, 45);
    EXPECT_EQ(EditStepCount(), 2);

    UndoEdit();
    EXPECT_TRUE(same(beforeSecond));
    UndoEdit();
    EXPECT_TRUE(Says("Undid key; 0 more steps"));
    EXPECT_EQ(PhonemeTrack[0][10], NoKey);
    EXPECT_EQ(FrameRange.currentFrame, 10);
    RedoEdit();
    EXPECT_TRUE(same(afterFirst));
    RedoEdit();
    EXPECT_TRUE(same(afterSecond));
    RedoEdit();
    EXPECT_TRUE(Says("Nothing to redo"));
    // A new step forgets what could be redone.
    UndoEdit();
    key(30, 33);
    EXPECT_EQ(RedoStepCount(), 0);
}

}  // namespace
