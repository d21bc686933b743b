// The built-in demo: a closed head whose poses do what their labels say, and
// files that the command line reads back.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/formats/model_commands.h"
#include "core/formats/demo_files.h"
#include "core/scene/scene_file.h"
#include "core/mesh/demo_head.h"
#include "run_tavrin.h"
#include "core/base/reasons.h"
#include "core/formats/lwob_writer.h"
#include "core/lwob_bytes.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_math.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mouth of a pose, measured at the middle of the slit: the gap between
// the lips and the width between the corners.
struct Mouth {
    float gap, width;
};

}  // namespace

class DemoHead : public ::testing::Test {
protected:
    static PolygonMesh mesh;
    static void SetUpTestSuite() { BuildDemoHead(mesh); }
};
PolygonMesh DemoHead::mesh;

TEST_F(DemoHead, IsAClosedHeadOfAFewThousandPointsWithNamedSurfaces)
{
    EXPECT_GT(mesh.points.size(), 2000u);
    EXPECT_LT(mesh.points.size(), 10000u);
    std::vector<std::string> names;
    for (const MeshSurface& s : mesh.surfaces) names.push_back(s.name);
    for (const char* want : {"Skin", "Lips", "Eyes", "Teeth"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    // Closed and consistently wound: every directed edge is met once, and its
    // reverse once, by another polygon.
    std::map<std::pair<int, int>, int> directed;
    std::vector<int> surfaceUse(mesh.surfaces.size() + 1);
    for (size_t f = 0; f + 1 < mesh.polygonStart.size(); f++) {
        const int s = mesh.polygonStart[f], e = mesh.polygonStart[f + 1];
        ASSERT_GE(e - s, 3);
        for (int k = s; k < e; k++) directed[{mesh.polygonIndices[k], mesh.polygonIndices[k + 1 < e ? k + 1 : s]}]++;
        surfaceUse.at(mesh.polygonSurface[f])++;
    }
    for (const auto& [edge, count] : directed) {
        ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
        ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second << " is open";
    }
    for (size_t s = 1; s < surfaceUse.size(); s++) EXPECT_GT(surfaceUse[s], 0) << mesh.surfaces[s - 1].name;
}

TEST_F(DemoHead, MouthShapesFitTheirLabels)
{
    // The lower lip's own points lie exactly on the upper lip's in the
    // neutral: find the closest such pair at the front, and the corners.
    int upper = -1, lower = -1;
    float front = 1e9f;
    std::map<std::tuple<float, float, float>, int> seen;
    for (size_t i = 0; i < mesh.points.size(); i++) {
        const Vec3f p = mesh.points[i];
        const auto [it, added] = seen.insert({{p.x, p.y, p.z}, (int)i});
        if (!added && std::fabs(p.x) < 0.03f && p.z < front) upper = it->second, lower = (int)i, front = p.z;
    }
    ASSERT_GE(upper, 0);
    int cornerA = -1, cornerB = -1;
    for (size_t i = 0; i < mesh.points.size(); i++) {
        const Vec3f p = mesh.points[i];
        if (std::fabs(p.y - mesh.points[upper].y) > 1e-6f || p.z > -0.3f) continue;
        if (std::fabs(p.x) > 0.25f) continue;
        if (cornerA < 0 || p.x < mesh.points[cornerA].x) cornerA = (int)i;
        if (cornerB < 0 || p.x > mesh.points[cornerB].x) cornerB = (int)i;
    }
    auto measure = [&](int pose) {
        std::vector<Vec3f> p;
        BuildDemoPose(mesh, pose, p);
        return Mouth{p[upper].y - p[lower].y, std::fabs(p[cornerB].x - p[cornerA].x)};
    };
    const Mouth rest{0, std::fabs(mesh.points[cornerB].x - mesh.points[cornerA].x)};
    auto pose = [](const char* label) {
        for (int p = 33; p <= 50; p++)
            if (!strcmp(PoseLabel(p), label)) return p;
        return 0;
    };
    EXPECT_GT(measure(pose("AH")).gap, 0.1f);
    EXPECT_GT(measure(pose("BIG AH")).gap, measure(pose("AH")).gap);
    EXPECT_LT(std::fabs(measure(pose("MM")).gap), 0.005f);
    EXPECT_LT(std::fabs(measure(pose("PP/BB")).gap), 0.005f);
    EXPECT_LT(measure(pose("OO/W")).width, 0.8f * rest.width);
    EXPECT_GT(measure(pose("EE/YY")).width, 1.1f * rest.width);
    EXPECT_GT(measure(pose("OH")).gap, 0.03f);
    EXPECT_LT(measure(pose("OH")).width, rest.width);
    // VV/FF: the lower lip drawn back, under the upper teeth.
    std::vector<Vec3f> vf;
    BuildDemoPose(mesh, pose("VV/FF"), vf);
    EXPECT_GT(vf[lower].z - mesh.points[lower].z, 0.03f);   // the face looks along -z: back is +z
    // Every pose moves something, and no two poses are the same.
    std::vector<std::vector<Vec3f>> all(51);
    for (int p = 1; p <= 50; p++) {
        BuildDemoPose(mesh, p, all[p]);
        float most = 0;
        for (size_t i = 0; i < mesh.points.size(); i++)
            most = std::max(most, std::fabs(all[p][i].x - mesh.points[i].x) + std::fabs(all[p][i].y - mesh.points[i].y) +
                                      std::fabs(all[p][i].z - mesh.points[i].z));
        EXPECT_GT(most, 0.02f) << p;
        for (int q = 1; q < p; q++) EXPECT_NE(memcmp(all[p].data(), all[q].data(), all[p].size() * sizeof(Vec3f)), 0) << p << " " << q;
    }
}

// The lips are on the face: every Lips polygon lies on the side the eyes
// look out of, whatever the axis the head faces along.
TEST_F(DemoHead, LipsAreOnTheFaceOnly)
{
    auto surfaceNumber = [&](const char* name) {
        for (size_t s = 0; s < mesh.surfaces.size(); s++)
            if (!strcmp(mesh.surfaces[s].name, name)) return (int)s + 1;
        return 0;
    };
    auto centroid = [&](size_t f) {
        Vec3f sum{0, 0, 0};
        const int s = mesh.polygonStart[f], e = mesh.polygonStart[f + 1];
        for (int k = s; k < e; k++) {
            const Vec3f& p = mesh.points[mesh.polygonIndices[k]];
            sum = {sum.x + p.x, sum.y + p.y, sum.z + p.z};
        }
        return Vec3f{sum.x / (e - s), sum.y / (e - s), sum.z / (e - s)};
    };
    const int eyes = surfaceNumber("Eyes"), lips = surfaceNumber("Lips");
    ASSERT_GT(eyes, 0);
    ASSERT_GT(lips, 0);
    float eyeZ = 0;
    for (size_t f = 0; f + 1 < mesh.polygonStart.size(); f++)
        if (mesh.polygonSurface[f] == eyes) eyeZ += centroid(f).z;
    const float front = eyeZ > 0 ? 1.0f : -1.0f;
    int lipFaces = 0;
    for (size_t f = 0; f + 1 < mesh.polygonStart.size(); f++) {
        if (mesh.polygonSurface[f] != lips) continue;
        lipFaces++;
        EXPECT_GT(centroid(f).z * front, 0.5f) << "Lips polygon " << f << " is not on the face";
    }
    EXPECT_GT(lipFaces, 0);

    // Zoom extents with the skin hidden frames the features of the face, with
    // only the lips shown it frames the mouth.
    char folder[] = "/tmp/tavrin-demo-lips-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string model = std::string(folder) + "/head.lwo";
    const std::vector<uint8_t> bytes = FormatLwobObject(mesh);
    FILE* f = fopen(model.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    fclose(f);
    vertexCount = 0;
    char why[ReasonSize];
    ASSERT_EQ(LoadModel(model.c_str(), nullptr, why, sizeof why), ModelBaseLoaded) << why;
    for (int32_t& state : surfaceState) state = SurfaceEditable;
    surfaceState[surfaceNumber("Skin") - 1] = SurfaceHidden;
    Vec3f lo, hi;
    ASSERT_GT(CountedBox(0, &lo, &hi), 0);
    EXPECT_GT(std::min(lo.z * front, hi.z * front), 0.3f) << "the box reaches from " << lo.z << " to " << hi.z;
    for (int32_t& state : surfaceState) state = SurfaceHidden;
    surfaceState[lips - 1] = SurfaceEditable;
    ASSERT_GT(CountedBox(0, &lo, &hi), 0);
    EXPECT_LT(hi.x - lo.x, 0.5f);
    EXPECT_LT(hi.y - lo.y, 0.2f);
    EXPECT_LT(hi.z - lo.z, 0.2f);
    for (int32_t& state : surfaceState) state = SurfaceEditable;
    std::filesystem::remove_all(folder);
}

TEST(DemoFiles, LoadBackThroughInfoAndExport)
{
    char name[] = "/tmp/tavrin-demo-test-XXXXXX";
    const std::string dir = mkdtemp(name);
    const std::string demo = dir + "/demo";
    TavrinResult run = RunTavrin({"demo", demo});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* file : {"/head.lwo", "/head.0001.lwo", "/head.0050.lwo", "/talk.scene", "/talk.wav"})
        EXPECT_TRUE(Exists(demo + file)) << file;
    EXPECT_FALSE(Exists(demo + "/head.0051.lwo"));
    run = RunTavrin({"info", demo + "/head.lwo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Lips"), std::string::npos) << run.out;
    run = RunTavrin({"info", demo + "/head.0033.lwo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    mkdir((dir + "/frames").c_str(), 0700);
    std::vector<std::string> args = {"export", "--model", demo + "/head.lwo", "--poses", demo + "/head.0001.lwo",
                                     "--scene", demo + "/talk.scene", "--out", dir + "/frames/talk.lwo"};
    run = RunTavrin(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Exists(dir + "/frames/talk.0001.lwo"));
    EXPECT_TRUE(Exists(dir + "/frames/talk.0103.lwo"));   // the scene's range: the spoken line
    EXPECT_FALSE(Exists(dir + "/frames/talk.0104.lwo"));
    EXPECT_NE(run.err.find("103/103 frames"), std::string::npos) << run.err;
    args.insert(args.end(), {"--range", "20", "24"});
    run = RunTavrin(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = RunTavrin({"info", dir + "/frames/talk.0022.lwo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Failures: exit 1 with one line, nothing left under the output name.
    run = RunTavrin({"export", "--model", dir + "/missing.lwo", "--out", dir + "/x.lwo", "--range", "1", "2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("missing.lwo"), std::string::npos) << run.err;
    run = RunTavrin({"export", "--model", demo + "/head.lwo", "--scene", dir + "/none.scene", "--out", dir + "/x.lwo"});
    EXPECT_EQ(run.exitCode, 1);
    run = RunTavrin({"export", "--model", demo + "/talk.scene", "--out", dir + "/x.lwo", "--range", "1", "2"});
    EXPECT_EQ(run.exitCode, 1);
    run = RunTavrin({"export", "--model", demo + "/head.lwo", "--out", dir + "/nowhere/x.lwo", "--range", "1", "2"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("nowhere/x.0001.lwo"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir + "/x.0001.lwo"));
    // Usage errors: exit 2.
    const std::vector<std::string> usageErrors[] = {
        {"export"},
        {"export", "--model", "a.lwo"},
        {"export", "--out", "a.lwo"},
        {"export", "--model", "a", "--out", "b", "--range", "5", "2"},
        {"export", "--model", "a", "--out", "b", "--range", "0", "9"},
        {"export", "--model", "a", "--out", "b", "--bogus"},
        {"demo"},
        {"demo", "a", "b"},
    };
    for (const std::vector<std::string>& bad : usageErrors) {
        std::string shown;
        for (const std::string& a : bad) shown += a + " ";
        run = RunTavrin(bad);
        EXPECT_EQ(run.exitCode, 2) << shown << ": " << run.err;
    }

    std::filesystem::remove_all(dir);
}

// What the demo writes into a folder of the user's: never over the user's own
// files, and all or nothing.
class DemoCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempFolder();
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::vector<std::string> FilesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string dir;
};

TEST_F(DemoCommand, TheUsersOwnFilesAreNeverReplaced)
{
    const std::string mine = dir + "/mine";
    ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
    ASSERT_TRUE(WriteBytes(mine + "/head.lwo", Bytes{'m', 'y'}));
    ASSERT_TRUE(WriteBytes(mine + "/talk.scene", Bytes{'p', ' ', '1', ' ', '3', '5', '\n'}));
    ASSERT_TRUE(WriteBytes(mine + "/notes.txt", Bytes{'n'}));
    TavrinResult run = RunTavrin({"demo", mine});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "tavrin: Can't write the demo into " + mine +
                           ": it holds head.lwo and talk.scene of its own, which the demo would replace\n");
    EXPECT_EQ(FilesIn(mine), (std::vector<std::string>{"head.lwo", "notes.txt", "talk.scene"}));
    EXPECT_EQ(ReadBytes(mine + "/head.lwo"), (Bytes{'m', 'y'}));

    // An earlier demo is the demo's own: a second run leaves its files as
    // they are and writes only what is missing.
    const std::string earlier = dir + "/earlier";
    ASSERT_EQ(RunTavrin({"demo", earlier}).exitCode, 0);
    struct stat before, after;
    ASSERT_EQ(stat((earlier + "/head.lwo").c_str(), &before), 0);
    const Bytes pose31 = ReadBytes(earlier + "/head.0031.lwo");
    ASSERT_EQ(unlink((earlier + "/head.0031.lwo").c_str()), 0);
    run = RunTavrin({"demo", earlier});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(stat((earlier + "/head.lwo").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "an earlier demo's file was written again";
    EXPECT_EQ(ReadBytes(earlier + "/head.0031.lwo"), pose31);

    // A link is the user's, even to a file of a demo.
    const std::string linked = dir + "/linked";
    ASSERT_EQ(mkdir(linked.c_str(), 0700), 0);
    ASSERT_EQ(symlink((earlier + "/talk.wav").c_str(), (linked + "/talk.wav").c_str()), 0);
    run = RunTavrin({"demo", linked});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("it holds talk.wav of its own"), std::string::npos) << run.err;
    EXPECT_EQ(FilesIn(linked), std::vector<std::string>{"talk.wav"});
}

TEST_F(DemoCommand, ARunThatFailsTakesBackWhatItWrote)
{
    // The spoken line, written last, is the largest file: a file size limit
    // just below it fails the run after every other file was written, as a
    // disk that fills up would.
    size_t wavSize = 0;
    DemoTalkWav(&wavSize);
    PolygonMesh mesh;
    BuildDemoHead(mesh);
    ASSERT_LT(FormatLwobObject(mesh).size(), wavSize - 1);
    const std::string kept = dir + "/kept";
    ASSERT_EQ(mkdir(kept.c_str(), 0700), 0);
    ASSERT_TRUE(WriteBytes(kept + "/notes.txt", Bytes{'n'}));
    for (const std::string& target : {dir + "/new/demo", kept}) {
        SCOPED_TRACE(target);
        struct rlimit limit;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
        const struct rlimit lowered = {(rlim_t)wavSize - 1, limit.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
        TavrinProcess process = StartTavrin({"demo", target});
        setrlimit(RLIMIT_FSIZE, &limit);
        const TavrinResult run = process.Wait();
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "tavrin: Can't write " + target + "/talk.wav: File too large\n");
    }
    EXPECT_FALSE(Exists(dir + "/new")) << "the folders it made are gone too";
    EXPECT_EQ(FilesIn(kept), std::vector<std::string>{"notes.txt"});
}

// The demo's scene names its head, poses and sound (from its own folder), so
// the export needs nothing else; --model and --poses still win.
TEST(DemoFiles, ExportTakesTheFilesTheSceneNames)
{
    char name[] = "/tmp/tavrin-demo-test-XXXXXX";
    const std::string dir = mkdtemp(name);
    const std::string demo = dir + "/demo";
    ASSERT_EQ(RunTavrin({"demo", demo}).exitCode, 0);
    mkdir((dir + "/frames").c_str(), 0700);
    // From another folder: the names are found from the scene's.
    TavrinOptions elsewhere;
    elsewhere.folder = dir + "/frames";
    TavrinResult run = RunTavrin({"export", "--scene", "../demo/talk.scene", "--out", "talk.lwo"}, elsewhere);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "") << "standard output carries nothing of the scene reader";
    EXPECT_NE(run.err.find("the model of ../demo/talk.scene: ../demo/head.lwo"), std::string::npos) << run.err;
    EXPECT_TRUE(Exists(dir + "/frames/talk.0103.lwo"));
    // The same frames as with the files named on the command line.
    run = RunTavrin({"export", "--model", demo + "/head.lwo", "--poses", demo + "/head.0001.lwo", "--scene",
                     demo + "/talk.scene", "--out", dir + "/frames/named.lwo", "--range", "30", "30"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadAll(dir + "/frames/talk.0030.lwo"), ReadAll(dir + "/frames/named.0030.lwo"));

    // A scene whose model has gone, and one that names none.
    rename((demo + "/head.lwo").c_str(), (dir + "/moved.lwo").c_str());
    run = RunTavrin({"export", "--scene", demo + "/talk.scene", "--out", dir + "/x.lwo"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("demo/head.lwo"), std::string::npos) << run.err;
    run = RunTavrin({"export", "--model", dir + "/moved.lwo", "--scene", demo + "/talk.scene", "--out",
                     dir + "/frames/moved.lwo", "--range", "30", "30"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ofstream(dir + "/bare.scene") << "p 1 35\nrange 1 3\n";
    run = RunTavrin({"export", "--scene", dir + "/bare.scene", "--out", dir + "/x.lwo"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("names no model: give --model HEAD.lwo"), std::string::npos) << run.err;
    EXPECT_FALSE(Exists(dir + "/x.0001.lwo"));
    std::filesystem::remove_all(dir);
}

// The demo's phoneme keys follow its spoken line: the mouth closes where the
// line pauses and opens where its vowels sound.
TEST(DemoFiles, TrackOneFollowsTheSpokenLine)
{
    size_t size = 0;
    const uint8_t* wav = DemoTalkWav(&size);
    ASSERT_GT(size, 44u);
    ASSERT_EQ(std::string((const char*)wav, 4), "RIFF");
    uint16_t channels, bits;
    uint32_t rate;
    memcpy(&channels, wav + 22, 2);
    memcpy(&rate, wav + 24, 4);
    memcpy(&bits, wav + 34, 2);
    ASSERT_EQ(channels, 1);
    ASSERT_EQ(bits, 16);
    const size_t samples = (size - 44) / 2;
    EXPECT_EQ((int)(samples * 30 / rate) - 1, DemoEndFrame) << "the range is the line's length";
    // Mean loudness of frame f at 30 frames per second.
    auto Loudness = [&](int f) {
        const size_t from = (size_t)f * rate / 30, to = std::min(samples, (size_t)(f + 1) * rate / 30);
        double sum = 0;
        for (size_t i = from; i < to; i++) {
            int16_t v;
            memcpy(&v, wav + 44 + 2 * i, 2);
            sum += std::abs((int)v);
        }
        return to > from ? sum / (double)(to - from) : 0.0;
    };

    std::unique_ptr<Scene> scene(new Scene);
    BuildDemoScene(*scene);
    EXPECT_EQ(scene->endFrame, DemoEndFrame);
    int vowels = 0, pauses = 0;
    for (int f = 1; f <= DemoEndFrame; f++) {
        const int pose = scene->tracks[0][f];
        if (pose == NoKey) continue;
        int next = f + 1;
        while (next <= DemoEndFrame && scene->tracks[0][next] == NoKey) next++;
        const std::string label = PoseLabel(pose);
        if (label == "MM" && next - f > 3 && f > 1 && f < DemoEndFrame) {
            // A pause: silent from a frame after the key until the next one.
            pauses++;
            for (int g = f + 2; g < next; g++) EXPECT_LT(Loudness(g), 100) << "pause key at " << f << ", frame " << g;
        }
        if (label == "AH" || label == "A" || label == "OH" || label == "EE/YY" || label == "BIG AH" || label == "EH/A") {
            vowels++;
            double loudest = 0;
            for (int g = f; g < f + 4; g++) loudest = std::max(loudest, Loudness(g));
            EXPECT_GT(loudest, 1500) << "vowel " << label << " at frame " << f;
        }
    }
    EXPECT_EQ(pauses, 2) << "after \"there\" and after \"Tavrin\"";
    EXPECT_GE(vowels, 10);
}
