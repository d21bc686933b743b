// Sequence and single-model export through the template writer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/anim/evaluate.h"
#include "anim_fixture.h"
#include "core/formats/model_commands.h"
#include "core/formats/sequence_export.h"
#include "core/base/reasons.h"
#include "core/base/status.h"
#include "core/formats/lwob_writer.h"
#include "core/formats/template_writer.h"

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A four-point model of two quads on two surfaces, with a chunk after PNTS.
PolygonMesh SmallModel()
{
    PolygonMesh m;
    m.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    m.polygonIndices = {0, 1, 2, 3, 3, 2, 1, 0};
    m.polygonStart = {0, 4, 8};
    m.polygonSurface = {1, 2};
    m.surfaces = {{"Skin", 200, 150, 120}, {"Lips", 190, 90, 90}};
    return m;
}

std::string PointBytes(const Vec3f* p, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        for (float f : {p[i].x, p[i].y, p[i].z}) {
            uint32_t bits;
            memcpy(&bits, &f, 4);
            for (int k = 3; k >= 0; k--) out += (char)(bits >> (8 * k));
        }
    return out;
}

}  // namespace

class ExportTest : public AnimTest {
protected:
    std::string dir;
    std::string model;
    char why[ReasonSize];
    void SetUp() override
    {
        AnimTest::SetUp();
        char name[] = "/tmp/tavrin-export-test-XXXXXX";
        dir = mkdtemp(name);
        model = dir + "/base.lwo";
        const std::vector<uint8_t> bytes = FormatLwobObject(SmallModel());
        std::ofstream(model, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        vertexCount = 0;
        char why[ReasonSize];
        ASSERT_EQ(LoadModel(model.c_str(), (dir + "/cache").c_str(), why, sizeof why), ModelBaseLoaded);
        ASSERT_NE(templatePath[0], 0);
        for (int p = 1; p <= 50; p++)
            for (int i = 0; i < 4; i++) PoseSlot(p)[i] = Vec3f{(float)p, (float)i, 0.5f * p};
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
    }
};

TEST_F(ExportTest, EachFrameFileHoldsItsOwnFrameAndEverythingElseOfTheBase)
{
    PhonemeTrack[0][1] = 33;
    PhonemeTrack[0][3] = 45;
    PerformanceChannels[0].enabled = 1;
    GroupPoses(1, PerformanceChannels[0].links);
    PerformanceChannels[0].x[2] = 0.5f;
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 3;
    RebuildKeyLists();
    // In steps, as the window runs it: each frame is announced before it is
    // written, and the display slot holds it after.
    std::unique_ptr<SequenceExport> e(new SequenceExport);
    const std::string chosen = dir + "/talk.lwo";
    StartSequenceExport(*e, chosen.c_str());
    EXPECT_STREQ(statusText, ("saving " + dir + "/talk.0001.lwo.").c_str());
    EXPECT_FALSE(Exists(dir + "/talk.0001.lwo"));
    ASSERT_TRUE(SequenceExportStep(*e));
    EXPECT_TRUE(Exists(dir + "/talk.0001.lwo"));
    EXPECT_STREQ(statusText, ("saving " + dir + "/talk.0002.lwo.").c_str());
    const std::vector<Vec3f> first(DisplaySlot(), DisplaySlot() + vertexCount);
    EvaluateFrame(1);
    EXPECT_EQ(memcmp(first.data(), DisplaySlot(), sizeof(Vec3f) * first.size()), 0);
    while (SequenceExportStep(*e)) {
    }
    EXPECT_EQ(e->written, 3);
    EXPECT_STREQ(statusText, ("saving " + dir + "/talk.0003.lwo.").c_str());
    EXPECT_FALSE(Exists(dir + "/talk.0000.lwo"));
    EXPECT_FALSE(Exists(dir + "/talk.0004.lwo"));
    EXPECT_EQ(FrameRange.currentFrame, 3);

    const std::string base = ReadBytes(model);
    const size_t pnts = base.find("PNTS") + 8;
    for (int f = 1; f <= 3; f++) {
        char name[32];
        snprintf(name, sizeof name, "/talk.%04d.lwo", f);
        const std::string file = ReadBytes(dir + name);
        ASSERT_EQ(file.size(), base.size()) << f;
        EvaluateFrame(f);
        EXPECT_EQ(file.substr(pnts, 48), PointBytes(DisplaySlot(), 4)) << f;
        EXPECT_EQ(file.substr(0, pnts), base.substr(0, pnts));
        EXPECT_EQ(file.substr(pnts + 48), base.substr(pnts + 48));
    }
    // Frames differ: the keys and the channel move the points.
    EXPECT_NE(ReadBytes(dir + "/talk.0001.lwo"), ReadBytes(dir + "/talk.0002.lwo"));
}

// Frames are evaluated several at a time: every file must still hold its
// own frame, a vertex that is not evaluated keeps what the shown shape has
// there, and an export stopped halfway leaves its last frame on show, as if
// that frame had been evaluated last.
TEST_F(ExportTest, ALongSequenceHoldsFrameForFrameAndStopsWhereTold)
{
    for (int f = 1; f <= 19; f += 3) PhonemeTrack[0][f] = 33 + f % 7;
    PerformanceChannels[0].enabled = 1;
    GroupPoses(1, PerformanceChannels[0].links);
    for (int f = 1; f <= 19; f++) PerformanceChannels[0].x[f] = 0.05f * f;
    PosesChanged(AllPoses);
    groupAnimated[7] = 0;
    vertexGroup[2] = 7;   // never evaluated
    DisplaySlot()[2] = Vec3f{9, 8, 7};
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 19;
    FrameRange.currentFrame = 1;
    RebuildKeyListsOnly();
    LwobTemplate lwobTemplate;
    ASSERT_TRUE(ReadLwobTemplate(templatePath, lwobTemplate, why, sizeof why)) << why;
    EXPECT_EQ(WriteModelSequence((dir + "/talk.lwo").c_str(), lwobTemplate, nullptr, nullptr), 19);
    EXPECT_EQ(FrameRange.currentFrame, 19);
    const std::string base = ReadBytes(model);
    const size_t pnts = base.find("PNTS") + 8;
    for (int f = 19; f >= 1; f--) {
        char name[32];
        snprintf(name, sizeof name, "/talk.%04d.lwo", f);
        EvaluateFrame(f);
        EXPECT_EQ(ReadBytes(dir + name).substr(pnts, 48), PointBytes(DisplaySlot(), 4)) << f;
    }
    EXPECT_EQ(DisplaySlot()[2].x, 9);

    auto stopAtEleven = [](void*, int32_t frame, const char*, bool, const char*) { return frame < 11; };
    EXPECT_EQ(WriteModelSequence((dir + "/stop.lwo").c_str(), lwobTemplate, stopAtEleven, nullptr), 11);
    EXPECT_TRUE(Exists(dir + "/stop.0011.lwo"));
    EXPECT_FALSE(Exists(dir + "/stop.0012.lwo"));
    EXPECT_EQ(FrameRange.currentFrame, 11);
    const std::vector<Vec3f> shown(DisplaySlot(), DisplaySlot() + 4);
    PhonemeSegment segments[2];
    memcpy(segments, PhonemeSegments, sizeof segments);
    std::vector<ChannelState> states(ChannelStates, ChannelStates + ChannelCount);
    EvaluateFrame(11);
    EXPECT_EQ(PointBytes(shown.data(), 4), PointBytes(DisplaySlot(), 4));
    EXPECT_EQ(memcmp(segments, PhonemeSegments, sizeof segments), 0);
    EXPECT_EQ(memcmp(states.data(), ChannelStates, sizeof ChannelStates), 0);
}

TEST_F(ExportTest, StemRules)
{
    FrameRange.startFrame = 7;
    FrameRange.endFrame = 7;
    RebuildKeyLists();
    const struct { std::string chosen, written; } cases[] = {
        {"/plain", "/plain.0007.lwo"},                  // no "." at all: the whole name
        {"/two.parts.lwo", "/two.0007.lwo"},
        {"/my.shots/talk.lwo", "/my.shots/talk.0007.lwo"},   // a folder's "." does not cut
    };
    mkdir((dir + "/my.shots").c_str(), 0700);
    for (const auto& c : cases) {
        EXPECT_EQ(SaveModelSequence((dir + c.chosen).c_str(), why, sizeof why), 1) << c.chosen;
        EXPECT_TRUE(Exists(dir + c.written)) << c.written;
    }
}

TEST_F(ExportTest, SingleModelAndTheCasesThatWriteNothing)
{
    // Right after loading, the shown shape is the base model's.
    EXPECT_EQ(SaveSingleModel((dir + "/one.lwo").c_str(), why, sizeof why), 4);
    EXPECT_EQ(ReadBytes(dir + "/one.lwo"), ReadBytes(model));
    // The base model's own template is refused.
    EXPECT_EQ(SaveSingleModel(templatePath, why, sizeof why), 0);
    EXPECT_STREQ(why, "Can't save over base model");
    // A folder that does not exist: the frame is skipped and the loop goes on.
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 2;
    EXPECT_EQ(SaveModelSequence((dir + "/none/talk.lwo").c_str(), why, sizeof why), 0);
    EXPECT_EQ(FrameRange.currentFrame, 2);
    // No base model loaded since start-up: nothing at all.
    templatePath[0] = 0;
    EXPECT_EQ(SaveModelSequence((dir + "/talk.lwo").c_str(), why, sizeof why), 0);
    EXPECT_FALSE(Exists(dir + "/talk.0001.lwo"));
}
