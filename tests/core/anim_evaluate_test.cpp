// Frame evaluation: which vertices are written, the pass against the
// per-vertex arithmetic (also where poses keep the neutral's bits), and what
// the pass knows of the poses after every kind of pose edit.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/anim/evaluate.h"
#include "anim_fixture.h"
#include "core/lwob_bytes.h"
#include "core/formats/model_commands.h"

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

namespace {

// Sets a global for the rest of the scope, whatever way the scope is left.
struct Setting {
    int32_t& value;
    const int32_t saved;
    Setting(int32_t& v, int32_t now) : value(v), saved(v) { v = now; }
    ~Setting() { value = saved; }
};

// Same bits, or NaN in both: which NaN an operation on two NaNs returns
// depends on the order of its operands, which the compiler may swap.
bool SameBits(float a, float b)
{
    return (std::isnan(a) && std::isnan(b)) || memcmp(&a, &b, sizeof a) == 0;
}

// EvaluateFrame(f) against the per-vertex definition, neutral + (phoneme
// displacement + performance displacement), at every vertex it evaluates;
// the others must keep what the display slot held.
::testing::AssertionResult MatchesPerVertexDefinition(int f)
{
    const Vec3f marker{99, 99, 99};
    for (int v = 0; v < vertexCount; v++) DisplaySlot()[v] = marker;
    EvaluateFrame(f);
    for (int v = 0; v < vertexCount; v++) {
        const bool skip = (visibleOnlyEval && !vertexDrawn[v]) || !groupAnimated[vertexGroup[v]];
        Vec3f expected = marker;
        if (!skip) {
            const Vec3f ph = PhonemeDisplacement(v), pf = PerformanceDisplacement(f, v), n = neutral[v];
            expected = Vec3f{n.x + (ph.x + pf.x), n.y + (ph.y + pf.y), n.z + (ph.z + pf.z)};
        }
        const Vec3f got = DisplaySlot()[v];
        if (!SameBits(got.x, expected.x) || !SameBits(got.y, expected.y) || !SameBits(got.z, expected.z))
            return ::testing::AssertionFailure() << "frame " << f << " vertex " << v << ": (" << got.x << ", "
                                                 << got.y << ", " << got.z << ") instead of (" << expected.x
                                                 << ", " << expected.y << ", " << expected.z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Both tracks keyed and all eight channels enabled with pads anywhere.
void KeyEverything(std::mt19937& random)
{
    std::uniform_real_distribution<float> pad(-1.5f, 1.5f);
    for (int f = 3; f < 200; f += 17) PhonemeTrack[0][f] = 33 + f % 18;
    for (int f = 9; f < 200; f += 23) PhonemeTrack[1][f] = 1 + f % 50;
    for (int c = 0; c < ChannelCount; c++) {
        PerformanceChannels[c].enabled = 1;
        GroupPoses(c + 1, PerformanceChannels[c].links);
        for (int f = 0; f < 200; f++) {
            PerformanceChannels[c].x[f] = pad(random);
            PerformanceChannels[c].y[f] = pad(random);
        }
    }
}

// Some vertices not drawn, a stretch in a group that is not animated.
void SkipSome(int V)
{
    for (int v = 0; v < V; v += 7) vertexDrawn[v] = 0;
    groupAnimated[2] = 0;
    for (int v = V / 3; v < V / 3 + 40 && v < V; v++) vertexGroup[v] = 2;
}

// V points whose poses hold the neutral's very bits nearly everywhere, as
// the poses of a real head do: each moves a few stretches of random place and
// length. The neutral has signed zeros and values that are not finite.
void LoadPosesThatMovePartOfTheHead(int V, std::mt19937& random)
{
    LoadTestModel(V);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    for (int v = 0; v < V; v++) neutral[v] = Vec3f{coord(random), coord(random), coord(random)};
    neutral[17] = Vec3f{0.0f, -0.0f, 0.0f};
    neutral[V / 9] = Vec3f{INFINITY, 1.0f, 2.0f};
    neutral[V / 2] = Vec3f{1.0f, NAN, 2.0f};
    neutral[V - 1] = Vec3f{1.0f, 2.0f, -INFINITY};
    for (int s = 1; s < PoseSlotCount; s++) {
        Vec3f* pose = PoseSlot(s);
        for (int v = 0; v < V; v++) pose[v] = neutral[v];
        if (s == RestPoseIndex) continue;
        for (int k = 0; k < 5; k++) {
            const int first = (int)(random() % V), length = 1 + (int)(random() % 90);
            for (int v = first; v < first + length && v < V; v++)
                pose[v] = Vec3f{coord(random), coord(random), coord(random)};
        }
    }
    // Equal to the neutral as numbers, not as bits.
    for (int s = 1; s < RestPoseIndex; s++) PoseSlot(s)[17] = Vec3f{-0.0f, 0.0f, -0.0f};
    PosesChanged(AllPoses);
}

}  // namespace

// The pass over whole runs must give exactly the bits of the per-vertex
// definition, at either vector width and wherever the runs start and end.
TEST_F(AnimTest, WholeRunsMatchThePerVertexArithmeticBitForBit)
{
    const int V = 103;   // not a multiple of the vector width
    LoadTestModel(V);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    for (int s = 1; s < PoseSlotCount; s++)
        for (int v = 0; v < V; v++) PoseSlot(s)[v] = Vec3f{coord(random), coord(random), coord(random)};
    for (int v = 0; v < V; v++) neutral[v] = PoseSlot(51)[v];
    PosesChanged(AllPoses);
    KeyEverything(random);
    SkipSome(V);
    RebuildKeyLists();
    for (int width : {4, 8}) {
        const Setting narrow(evaluateVectorWidth, width);
        for (int vis = 0; vis < 2; vis++) {
            const Setting visible(visibleOnlyEval, vis);
            for (int f : {1, 5, 60, 123, 199}) ASSERT_TRUE(MatchesPerVertexDefinition(f)) << "width " << width;
        }
    }
}

// Where a pose holds the neutral's bits the pass reads the neutral instead,
// and leaves out a channel none of whose poses moves there. Neither may change
// a bit: not at signed zeros, not where the neutral is not finite, not when
// a pad position makes the weights zero, negative or not finite.
TEST_F(AnimTest, PosesThatKeepTheNeutralInPlacesGiveTheSameBits)
{
    const int V = 2600;   // several blocks, the last one and its last chunk partial
    std::mt19937 random(11);
    LoadPosesThatMovePartOfTheHead(V, random);
    KeyEverything(random);
    for (int c = 0; c < ChannelCount; c++) {
        PerformanceChannels[c].x[60] = PerformanceChannels[c].y[60] = 0.0f;   // all weights +0
        PerformanceChannels[c].x[5] = 3.0f, PerformanceChannels[c].y[5] = 4.0f;   // some negative
    }
    PerformanceChannels[2].x[123] = INFINITY;
    PerformanceChannels[5].y[150] = NAN;
    SkipSome(V);
    RebuildKeyLists();
    for (int width : {4, 8}) {
        const Setting narrow(evaluateVectorWidth, width);
        for (int vis = 0; vis < 2; vis++) {
            const Setting visible(visibleOnlyEval, vis);
            for (int f : {1, 5, 60, 123, 150, 199}) ASSERT_TRUE(MatchesPerVertexDefinition(f)) << "width " << width;
        }
    }
}

// Frames evaluated together, each into its own copy of the display slot,
// are the frames evaluated one by one, bit for bit, skipped vertices
// included; the display slot is left alone.
TEST_F(AnimTest, FramesEvaluatedTogetherAreTheFramesOneByOne)
{
    const int V = 2600;
    std::mt19937 random(13);
    LoadPosesThatMovePartOfTheHead(V, random);
    KeyEverything(random);
    PerformanceChannels[2].x[123] = INFINITY;
    PerformanceChannels[5].y[125] = NAN;
    SkipSome(V);
    RebuildKeyLists();
    const Vec3f marker{99, 99, 99};
    std::vector<std::vector<Vec3f>> together(EvaluateFramesMost, std::vector<Vec3f>((size_t)V));
    Vec3f* outputs[EvaluateFramesMost];
    for (int i = 0; i < EvaluateFramesMost; i++) outputs[i] = together[(size_t)i].data();
    for (int width : {4, 8}) {
        const Setting narrow(evaluateVectorWidth, width);
        for (int vis = 0; vis < 2; vis++) {
            const Setting visible(visibleOnlyEval, vis);
            for (int count = 1; count <= EvaluateFramesMost; count++) {
                const int f = 120 + count;
                for (auto& frame : together) std::fill(frame.begin(), frame.end(), marker);
                std::fill(DisplaySlot(), DisplaySlot() + V, marker);
                EvaluateFrames(f, count, outputs);
                EXPECT_EQ(FrameRange.currentFrame, f + count - 1);
                for (int v = 0; v < V; v++) ASSERT_EQ(memcmp(&DisplaySlot()[v], &marker, sizeof marker), 0);
                for (int i = 0; i < count; i++) {
                    EvaluateFrame(f + i);
                    for (int v = 0; v < V; v++) {
                        const Vec3f a = DisplaySlot()[v], b = outputs[i][v];
                        ASSERT_TRUE(SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z))
                            << "frame " << f + i << " of " << count << ", vertex " << v << ", width " << width;
                    }
                }
            }
        }
    }
}

// What the pass knows of where each pose moves must follow every edit of a
// pose or of the neutral, whoever makes it. The check of every evaluation
// against a fresh look at the slots is off here: the edits alone must do it.
TEST_F(AnimTest, EditsOfThePosesAfterAnEvaluationShowInTheNext)
{
    const Setting unchecked(verifyPoseIndex, 0);
    const int V = 1500;
    std::mt19937 random(5);
    LoadPosesThatMovePartOfTheHead(V, random);
    KeyEverything(random);
    RebuildKeyLists();
    const int f = 40;
    ASSERT_TRUE(MatchesPerVertexDefinition(f));
    // A point where the pose of a channel link and a control pose of track 1
    // both hold the neutral.
    const int link = PerformanceChannels[0].links[0];
    int32_t poses[4];
    SegmentControlPoses(1, poses);
    const int control = poses[1];
    int v = 0;
    while (v < V && (memcmp(&PoseSlot(link)[v], &neutral[v], sizeof(Vec3f)) != 0 ||
                     memcmp(&PoseSlot(control)[v], &neutral[v], sizeof(Vec3f)) != 0 || !std::isfinite(neutral[v].y)))
        v++;
    ASSERT_LT(v, V);

    // A brush stroke on a pose, stored.
    for (int i = 0; i < V; i++) DisplaySlot()[i] = PoseSlot(link)[i];
    DisplaySlot()[v].y += 0.5f;
    StorePose(link);
    EXPECT_TRUE(MatchesPerVertexDefinition(f)) << "after StorePose";

    // A write into the bank itself.
    PoseSlot(control)[v].x -= 0.25f;
    PosesChanged(control);
    EXPECT_TRUE(MatchesPerVertexDefinition(f)) << "after writing a control pose";

    // The neutral moves under every pose.
    for (int i = v; i < v + 20 && i < V; i++) neutral[i].z += 1.0f;
    PosesChanged(AllPoses);
    EXPECT_TRUE(MatchesPerVertexDefinition(f)) << "after editing the neutral";

    // A pose set read from files: pose 1 from its file, the missing others
    // copies of the pose before. The file moves a point where a pose the
    // frame reads held the neutral.
    const int other = PerformanceChannels[1].links[2];
    int u = 0;
    while (u < V && (memcmp(&PoseSlot(other)[u], &neutral[u], sizeof(Vec3f)) != 0 || !std::isfinite(neutral[u].x)))
        u++;
    ASSERT_LT(u, V);
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    std::vector<Vec3f> points(neutral.begin(), neutral.begin() + V);
    // The loader refuses coordinates that are not finite numbers.
    for (Vec3f& p : points)
        for (float* c : {&p.x, &p.y, &p.z})
            if (!std::isfinite(*c)) *c = 0;
    points[u].x += 2.0f;
    const Bytes file = Form({Chunk("SRFS", Names({"Skin"})), Chunk("PNTS", Points(points)),
                             Chunk("POLS", Polygon({0, 1, 2}, 1))});
    FILE* out = fopen((folder + "/set.0001.lwo").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    fwrite(file.data(), 1, file.size(), out);
    fclose(out);
    EXPECT_EQ(LoadPoseSet((folder + "/set.0001.lwo").c_str()), 1);
    std::filesystem::remove_all(folder);
    EXPECT_TRUE(MatchesPerVertexDefinition(f)) << "after loading a pose set";

    // The store made again for as many points and filled, as a model load
    // does, with nothing more than the allocation to say so.
    LoadTestModel(V);
    EXPECT_TRUE(MatchesPerVertexDefinition(f)) << "after a new model of the same size";
}

// A writer that forgets PosesChanged is caught by the tests' check, not
// left to show a stale shape.
TEST_F(AnimTest, AWriteWithoutPosesChangedStopsTheTests)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::mt19937 random(3);
    LoadPosesThatMovePartOfTheHead(400, random);
    KeyEverything(random);
    RebuildKeyLists();
    EvaluateFrame(40);
    int32_t poses[4];
    SegmentControlPoses(1, poses);
    for (int v = 0; v < 400; v++) PoseSlot(poses[0])[v].x += 1.0f;
    EXPECT_DEATH(EvaluateFrame(40), "pose slot [0-9]+ or the neutral was written without PosesChanged");
}

// Every evaluation in the core tests (they are one program) also checks that
// nothing wrote a pose slot or the neutral without PosesChanged.
static const int poseIndexChecked = (verifyPoseIndex = 1);
