// tavrin export under attack: it must not replace its own inputs, must not
// report success when nothing useful happened, and must leave nothing behind
// when it is stopped.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/lwob_bytes.h"
#include "run_tavrin.h"

namespace fs = std::filesystem;

namespace {

// A model of n points in one polygon, moved by d along x.
Bytes Model(int n = 4, float d = 0)
{
    std::vector<Vec3f> points;
    for (int i = 0; i < n; i++) points.push_back({(float)i + d, (float)(i % 2), 0});
    return Form({Chunk("SRFS", Names({"Skin"})), Chunk("PNTS", Points(points)), Chunk("POLS", Polygon({0, 1, 2, 3}, 1))});
}

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class ExportSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = MakeTempFolder();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(WriteBytes(dir + "/head.lwo", Model()));
        for (int p = 1; p <= 50; p++) {
            char name[32];
            snprintf(name, sizeof name, "/head.%04d.lwo", p);
            ASSERT_TRUE(WriteBytes(dir + name, Model(4, (float)p)));
        }
        ASSERT_TRUE(WriteText("talk.scene", "p 1 35\np 3 40\nrange 1 3\nspeed video\n"));
    }
    void TearDown() override
    {
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    bool WriteText(const std::string& name, const std::string& text)
    {
        return WriteBytes(dir + "/" + name, Bytes(text.begin(), text.end()));
    }
    TavrinResult Export(std::vector<std::string> args, TavrinOptions options = {})
    {
        args.insert(args.begin(), "export");
        options.folder = dir;
        return RunTavrin(args, options);
    }
    std::string dir;
};

TEST_F(ExportSafety, NothingIsWrittenWhenTheRunCannotBeRight)
{
    ASSERT_EQ(link((dir + "/head.lwo").c_str(), (dir + "/take.0002.lwo").c_str()), 0);   // a frame name is the model
    ASSERT_TRUE(WriteBytes(dir + "/m.0001.lwo", Model()));
    ASSERT_TRUE(WriteBytes(dir + "/empty.lwo", Form({Chunk("SRFS", Names({"Skin"}))})));
    ASSERT_TRUE(WriteBytes(dir + "/big.0001.lwo", Model(6)));
    ASSERT_TRUE(WriteText("backwards.scene", "p 1 35\nrange 100 50\n"));
    ASSERT_TRUE(WriteText("shot.0001.lwo", "p 1 35\nrange 1 2\n"));
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> said;   // the last line names these
        int lines = 1;
    } cases[] = {
        {"frames over the pose bank", {"--model", "head.lwo", "--poses", "head.0001.lwo", "--scene", "talk.scene", "--out", "head.lwo"}, 1,
         {"Can't save over head.0001.lwo", "head.0001.lwo"}},
        {"frames over the model", {"--model", "m.0001.lwo", "--range", "1", "2", "--out", "m.lwo"}, 1,
         {"Can't save over m.0001.lwo", "input m.0001.lwo"}},
        {"a frame that is a link to the model", {"--model", "head.lwo", "--range", "1", "3", "--out", "take.lwo"}, 1,
         {"take.0002.lwo", "input head.lwo"}},
        {"frames over the scene", {"--model", "head.lwo", "--scene", "shot.0001.lwo", "--range", "1", "1", "--out", "shot.lwo"}, 1,
         {"Can't save over shot.0001.lwo", "input shot.0001.lwo"}},
        {"a pose file as the scene", {"--model", "head.lwo", "--scene", "head.0007.lwo", "--out", "take.lwo"}, 1,
         {"Can't read head.0007.lwo: no scene in it"}},
        {"a backwards range in the scene", {"--model", "head.lwo", "--scene", "backwards.scene", "--out", "take.lwo"}, 1,
         {"backwards", "100 to 50"}},
        {"neither scene nor range", {"--model", "head.lwo", "--out", "take.lwo"}, 2, {"--scene", "--range"}},
        {"a model without points", {"--model", "empty.lwo", "--range", "1", "2", "--out", "take.lwo"}, 1,
         {"empty.lwo", "no points"}},
        {"poses of another model", {"--model", "head.lwo", "--poses", "big.0001.lwo", "--range", "1", "2", "--out", "take.lwo"}, 1,
         {"1 with another point count", "big.0001.lwo"}, 2},   // after the warning of 49 files missing
        {"poses of another model, for glTF", {"--model", "head.lwo", "--poses", "big.0001.lwo", "--range", "1", "2", "--gltf", "take.glb"}, 1,
         {"1 with another point count", "big.0001.lwo"}, 2},
        {"an output that is a folder", {"--model", "head.lwo", "--range", "1", "2", "--out", "sub/"}, 2, {"sub/"}},
        {"an output of only a dot", {"--model", "head.lwo", "--range", "1", "2", "--out", "."}, 2, {"'.'"}},
        {"a glTF file over a pose", {"--model", "head.lwo", "--poses", "head.0001.lwo", "--range", "1", "2", "--gltf", "head.0007.lwo"}, 1,
         {"Can't save over head.0007.lwo", "input head.0007.lwo"}},
        {"a glTF file in a missing folder", {"--model", "head.lwo", "--range", "1", "2", "--gltf", "none/take.glb"}, 1,
         {"Can't write none/take.glb"}},
        {"STEP without glTF", {"--model", "head.lwo", "--range", "1", "2", "--out", "take.lwo", "--step"}, 2, {"--step goes with --gltf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<std::string> before = FilesIn(dir);
        const Bytes pose7 = ReadBytes(dir + "/head.0007.lwo"), model = ReadBytes(dir + "/head.lwo");
        const TavrinResult run = Export(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (const std::string& text : c.said) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        if (c.exitCode == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.lines) << run.err;
        }
        EXPECT_EQ(FilesIn(dir), before);
        EXPECT_EQ(ReadBytes(dir + "/head.0007.lwo"), pose7);
        EXPECT_EQ(ReadBytes(dir + "/head.lwo"), model);
    }
}

TEST_F(ExportSafety, AWriteProtectedFrameStopsTheExportWithTheFramesBeforeIt)
{
    ASSERT_TRUE(WriteBytes(dir + "/take.0002.lwo", Bytes{'o', 'l', 'd'}));
    chmod((dir + "/take.0002.lwo").c_str(), 0444);
    const TavrinResult run = Export({"--model", "head.lwo", "--scene", "talk.scene", "--out", "take.lwo"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Can't save take.0002.lwo: Permission denied"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(dir + "/take.0001.lwo").size(), Model().size());
    EXPECT_EQ(ReadBytes(dir + "/take.0002.lwo"), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(dir + "/take.0003.lwo"));
}

TEST_F(ExportSafety, TheScenesRangeAndWhatWillBeWrittenAreSaidFirst)
{
    const TavrinResult run = Export({"--model", "head.lwo", "--poses", "head.0001.lwo", "--scene", "talk.scene", "--out", "take.lwo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string size = std::to_string(Model().size());
    EXPECT_EQ(run.err.rfind("tavrin: writing 3 frames of " + size + " bytes", 0), 0u) << run.err;
    for (const char* name : {"/take.0001.lwo", "/take.0003.lwo"}) EXPECT_TRUE(fs::exists(dir + name)) << name;
    EXPECT_FALSE(fs::exists(dir + "/take.0004.lwo"));
}

TEST_F(ExportSafety, LongNamesKeepTheirReasonAndTheirTemporaryNamesFit)
{
    const std::string stem(240, 's');
    TavrinResult run = Export({"--model", "head.lwo", "--range", "1", "2", "--out", stem + ".lwo"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/" + stem + ".0002.lwo"));

    // A reason at the end of a very long path is never cut off.
    const std::string deep = dir + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
    run = Export({"--model", "head.lwo", "--range", "1", "2", "--out", deep + "/x.lwo"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(deep + "/x.0001.lwo: No such file or directory\n"), std::string::npos) << run.err;
}

TEST_F(ExportSafety, AClosedPipeDoesNotStopTheWork)
{
    // `tavrin export ... 2>&1 | head -n 1`, once head has gone.
    const TavrinResult run =
        Export({"--model", "head.lwo", "--range", "1", "500", "--out", "take.lwo"}, {.stdoutReaderGone = true, .stderrReaderGone = true});
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(fs::exists(dir + "/take.0500.lwo"));
}

TEST_F(ExportSafety, NoTemporaryFolderOrFileIsNeeded)
{
    // TMPDIR pointing nowhere changes nothing: the frames are written from
    // the model held in memory.
    const TavrinResult run = Export({"--model", "head.lwo", "--range", "1", "2", "--out", "take.lwo"},
                                    {.environment = {"TMPDIR=/nonexistent/tmp", "XDG_CACHE_HOME=/nonexistent/cache"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/take.0002.lwo"));
}

TEST_F(ExportSafety, StoppedBySignalsItKeepsWholeFramesAndLeavesNoTemporaryFile)
{
    // A stale temporary of an earlier run killed outright is cleared on start.
    ASSERT_TRUE(WriteBytes(dir + "/.take.0005.lwo.Ab12Cd", Bytes{1}));
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TavrinProcess process = StartTavrin({"export", "--model", "head.lwo", "--range", "1", "9999", "--out", "take.lwo"},
                                            {.folder = dir});
        ASSERT_TRUE(process.Started());
        // Wait until frames are being written, then stop it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!fs::exists(dir + "/take.0020.lwo") && process.Running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(process.Kill(sig));
        const TavrinResult run = process.Wait();
        EXPECT_EQ(run.signal, sig) << run.err;   // a shell sees 128 + the signal (130 for SIGINT)
        int frames = 0;
        for (const std::string& name : FilesIn(dir)) {
            EXPECT_NE(name[0], '.') << name;
            if (name.rfind("take.", 0) == 0) {
                frames++;
                EXPECT_EQ(ReadBytes(dir + "/" + name).size(), Model().size()) << name;
                fs::remove(dir + "/" + name);
            }
        }
        EXPECT_GE(frames, 20);
        EXPECT_LT(frames, 9999);
    }
}

}  // namespace
