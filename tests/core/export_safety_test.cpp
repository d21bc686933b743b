// tavrin export under attack: it must not replace its own inputs, must not
// report success when nothing useful happened, and must leave nothing behind
// when it is stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    // The y values alternate 0 and 1, so n=4 and d=0 give (0,0,0), (1,1,0), (2,0,0) and (3,1,0);
    // the polygon always names points 0 to 3, whatever n is.
    std::vector<Vec3f> points;
    for (int i = 0; i < n; i++) points.push_back({(float)i + d, (float)(i % 2), 0});
    return Form({Chunk("SRFS", Names({"Skin"})), Chunk("PNTS", Points(points)), Chunk("POLS", Polygon({0, 1, 2, 3}, 1))});
}

// Only direct entries are listed, hidden ones included, and as a set, so two listings compare
// equal whatever their order.
std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Points enough that writing a frame takes most of the program's time.
const int BigPointCount = 60000;

// Whether the process is stopped (state T in /proc), waiting until it is or
// has ended.
bool WaitUntilStopped(pid_t pid)
{
    // The loop polls /proc for up to ten seconds, yielding between reads.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        // The stat file can't be read once the process has been reaped, so that counts as not
        // stopped.
        if (!std::getline(file, stat)) return false;
        // The command name sits in parentheses and may itself hold spaces or ')', so the state
        // letter is found after the last ')' plus one space.
        const size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 2 >= stat.size()) return false;
        const char state = stat[close + 2];
        if (state == 'T' || state == 't') return true;
        // A zombie or dead process can never reach the stopped state, so waiting stops early.
        if (state == 'Z' || state == 'X') return false;
        std::this_thread::yield();
    }
    return false;
}

// Stops the program at a moment when a file it writes is half done, and
// returns the name of its temporary file in folder (a hidden file not in
// earlier); empty when the program ended first.
std::string StopWithTemporary(TavrinProcess& process, const std::string& folder,
                              const std::set<std::string>& earlier = {})
{
    // The retry loop gives up after 30 seconds, or sooner once the process has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (process.Running() && std::chrono::steady_clock::now() < deadline) {
        // Freezing the process before listing the folder means the temporary file can't be renamed
        // between the listing and the return; on success the process is left stopped, and the
        // caller must send SIGCONT.
        if (!process.Kill(SIGSTOP) || !WaitUntilStopped(process.Pid())) break;
        for (const std::string& name : FilesIn(folder))
            if (name[0] == '.' && !earlier.count(name)) return name;
        // Nothing is half written at this instant, so the process runs a little and is sampled
        // again.
        process.Kill(SIGCONT);
        std::this_thread::yield();
    }
    return "";
}

class ExportSafety : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh folder, so cases in different tests can't see each other's files.
        dir = MakeTempFolder();
        ASSERT_FALSE(dir.empty());
        ASSERT_TRUE(WriteBytes(dir + "/head.lwo", Model()));
        // This adds pose files head.0001.lwo to head.0050.lwo, each shifted by its number so no
        // two have the same bytes; for example, p=7 gives "/head.0007.lwo".
        for (int p = 1; p <= 50; p++) {
            char name[32];
            snprintf(name, sizeof name, "/head.%04d.lwo", p);
            ASSERT_TRUE(WriteBytes(dir + name, Model(4, (float)p)));
        }
        // The scene's range of 1 to 3 means three frames, which
        // TheScenesRangeAndWhatWillBeWrittenAreSaidFirst checks in the opening message.
        ASSERT_TRUE(WriteText("talk.scene", "p 1 35\np 3 40\nrange 1 3\nspeed video\n"));
    }
    void TearDown() override
    {
        // Owner rights on the folder are restored first so remove_all can list and unlink its
        // contents.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }
    bool WriteText(const std::string& name, const std::string& text)
    {
        return WriteBytes(dir + "/" + name, Bytes(text.begin(), text.end()));
    }
    // The "export" subcommand is put first, and the run happens inside dir, so every relative name
    // in a case resolves there; any folder the caller set is overwritten.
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
    // A hard link makes take.0002.lwo the same file as head.lwo, so frame 2 of take.lwo over the
    // range 1 to 3 would overwrite the model.
    ASSERT_EQ(link((dir + "/head.lwo").c_str(), (dir + "/take.0002.lwo").c_str()), 0);   // a frame name is the model
    // m.0001.lwo is both the model and frame 1 of m.lwo.
    ASSERT_TRUE(WriteBytes(dir + "/m.0001.lwo", Model()));
    // A form with no PNTS chunk, for the case of a model without points.
    ASSERT_TRUE(WriteBytes(dir + "/empty.lwo", Form({Chunk("SRFS", Names({"Skin"}))})));
    // Six points against the model's four, for the poses-of-another-model cases.
    ASSERT_TRUE(WriteBytes(dir + "/big.0001.lwo", Model(6)));
    // The range runs from 100 down to 50.
    ASSERT_TRUE(WriteText("backwards.scene", "p 1 35\nrange 100 50\n"));
    // A scene whose name is frame 1 of shot.lwo.
    ASSERT_TRUE(WriteText("shot.0001.lwo", "p 1 35\nrange 1 2\n"));
    // A dangling link whose relative target is frame 2 of x.lwo, which no run has written yet.
    ASSERT_EQ(symlink("x.0002.lwo", (dir + "/frame.glb").c_str()), 0);   // a link to a frame not written yet
    // Each case gives its arguments, the exit code it expects, and text that stderr must contain;
    // lines is the expected number of newlines in stderr, checked only for exit code 1.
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
        {"a glTF file that is a frame", {"--model", "head.lwo", "--range", "1", "2", "--out", "x.lwo", "--gltf", "x.0001.lwo"}, 1,
         {"Can't save x.0001.lwo twice: it is frame 1 of x.lwo and the glTF file"}},
        {"a glTF file that is a frame, spelt otherwise", {"--model", "head.lwo", "--range", "1", "2", "--out", "x.lwo", "--gltf", "./x.0002.lwo"}, 1,
         {"Can't save x.0002.lwo twice: it is frame 2 of x.lwo and the glTF file"}},
        {"a glTF file that is a link to a frame", {"--model", "head.lwo", "--range", "1", "2", "--out", "x.lwo", "--gltf", "frame.glb"}, 1,
         {"Can't save x.0002.lwo twice: it is frame 2 of x.lwo and the glTF file"}},
        {"STEP without glTF", {"--model", "head.lwo", "--range", "1", "2", "--out", "take.lwo", "--step"}, 2, {"--step goes with --gltf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs in the same folder, so the state is taken again before each run and each
        // case is judged on its own.
        const std::set<std::string> before = FilesIn(dir);
        const Bytes pose7 = ReadBytes(dir + "/head.0007.lwo"), model = ReadBytes(dir + "/head.lwo");
        const TavrinResult run = Export(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        for (const std::string& text : c.said) EXPECT_NE(run.err.find(text), std::string::npos) << run.err;
        // Usage errors (exit code 2) may print more than one line, so the line count is held only
        // to runtime refusals.
        if (c.exitCode == 1) {
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.lines) << run.err;
        }
        // No file is added or removed, which also means no temporary file was left behind.
        EXPECT_EQ(FilesIn(dir), before);
        EXPECT_EQ(ReadBytes(dir + "/head.0007.lwo"), pose7);
        EXPECT_EQ(ReadBytes(dir + "/head.lwo"), model);
    }
}

TEST_F(ExportSafety, AWriteProtectedFrameStopsTheExportWithTheFramesBeforeIt)
{
    // Frame 2 already exists as "old" and is read-only for everyone.
    ASSERT_TRUE(WriteBytes(dir + "/take.0002.lwo", Bytes{'o', 'l', 'd'}));
    chmod((dir + "/take.0002.lwo").c_str(), 0444);
    const TavrinResult run = Export({"--model", "head.lwo", "--scene", "talk.scene", "--out", "take.lwo"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Can't save take.0002.lwo: Permission denied"), std::string::npos) << run.err;
    // Frame 1, written before the failure, stays whole; frame 2 keeps its old bytes; frame 3 is
    // never tried.
    EXPECT_EQ(ReadBytes(dir + "/take.0001.lwo").size(), Model().size());
    EXPECT_EQ(ReadBytes(dir + "/take.0002.lwo"), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(dir + "/take.0003.lwo"));
}

TEST_F(ExportSafety, TheScenesRangeAndWhatWillBeWrittenAreSaidFirst)
{
    const TavrinResult run = Export({"--model", "head.lwo", "--poses", "head.0001.lwo", "--scene", "talk.scene", "--out", "take.lwo"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string size = std::to_string(Model().size());
    // rfind at position 0 is a starts-with test: stderr must open with this line.
    EXPECT_EQ(run.err.rfind("tavrin: writing 3 frames of " + size + " bytes", 0), 0u) << run.err;
    for (const char* name : {"/take.0001.lwo", "/take.0003.lwo"}) EXPECT_TRUE(fs::exists(dir + name)) << name;
    EXPECT_FALSE(fs::exists(dir + "/take.0004.lwo"));
}

TEST_F(ExportSafety, LongNamesKeepTheirReasonAndTheirTemporaryNamesFit)
{
    // The stem plus ".0002.lwo" makes a 249-byte name, close to the usual 255-byte name limit, so
    // a temporary name built from it must still fit.
    const std::string stem(240, 's');
    TavrinResult run = Export({"--model", "head.lwo", "--range", "1", "2", "--out", stem + ".lwo"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir + "/" + stem + ".0002.lwo"));

    // A reason at the end of a very long path is never cut off.
    const std::string deep = dir + "/" + std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(200, 'c');
    // No folder on this path of over 600 bytes exists, so saving frame 1 fails.
    run = Export({"--model", "head.lwo", "--range", "1", "2", "--out", deep + "/x.lwo"});
    EXPECT_EQ(run.exitCode, 1);
    // The error must still end with the system's reason and a newline.
    EXPECT_NE(run.err.find(deep + "/x.0001.lwo: No such file or directory\n"), std::string::npos) << run.err;
}

TEST_F(ExportSafety, AClosedPipeDoesNotStopTheWork)
{
    // `tavrin export ... 2>&1 | head -n 1`, once head has gone.
    const TavrinResult run =
        Export({"--model", "head.lwo", "--range", "1", "500", "--out", "take.lwo"}, {.stdoutReaderGone = true, .stderrReaderGone = true});
    // A zero signal means the run ended on its own, not by SIGPIPE, whose default action ends a
    // process.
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

TEST_F(ExportSafety, APipeIsWrittenIntoNeverReplaced)
{
    const std::vector<std::string> args = {"--model", "head.lwo", "--poses", "head.0001.lwo", "--scene", "talk.scene", "--gltf"};
    // This builds the fixed arguments with the glTF output name appended.
    auto to = [&](const std::string& name) {
        std::vector<std::string> all = args;
        all.push_back(name);
        return all;
    };
    // A run into an ordinary file gives the bytes the pipe should carry later.
    TavrinResult run = Export(to("t.glb"));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Bytes file = ReadBytes(dir + "/t.glb");
    const std::string fifo = dir + "/pipe.glb";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);

    // Nobody reads it yet: said at once, rather than waited for.
    run = Export(to("pipe.glb"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Can't save pipe.glb: No such device or address"), std::string::npos) << run.err;
    // With its reader there, the file goes through the pipe.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    run = Export(to("pipe.glb"));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The buffer is one byte larger than the file, so a read of exactly file.size() shows nothing
    // extra came through.
    Bytes got(file.size() + 1);
    EXPECT_EQ(read(reader, got.data(), got.size()), (ssize_t)file.size());
    got.resize(file.size());
    EXPECT_EQ(got, file);
    close(reader);
    struct stat st;
    // lstat shows the name is still a FIFO and was not replaced by a regular file.
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A scene into a link to a pipe (the test's own, read at the other end).
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    // The link names the test's own pid rather than /proc/self, because the child resolves it, and
    // for the child self would be itself.
    const std::string link = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(ends[1]);
    ASSERT_EQ(symlink(link.c_str(), (dir + "/out.scene").c_str()), 0);
    const TavrinResult import =
        RunTavrin({"import-breakdown", TAVRIN_TEST_FIXTURES "/breakdown/talk.tsv", "--out", "out.scene"}, {.folder = dir});
    EXPECT_EQ(import.exitCode, 0) << import.err;
    // The test's own write end is closed so the read below sees end-of-file once the child is
    // done; otherwise it would block forever.
    close(ends[1]);
    std::string scene;
    char buffer[4096];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0) scene.append(buffer, (size_t)n);
    close(ends[0]);
    EXPECT_NE(scene.find("range 1 "), std::string::npos) << scene;
    EXPECT_TRUE(fs::is_symlink(dir + "/out.scene"));
    // No hidden temporary file may remain beside the link.
    for (const std::string& name : FilesIn(dir)) EXPECT_NE(name[0], '.') << name;
}

TEST_F(ExportSafety, StoppedBySignalsItKeepsWholeFramesAndLeavesNoTemporaryFile)
{
    // Frames large enough that the program spends its time writing them.
    ASSERT_TRUE(WriteBytes(dir + "/big.lwo", Model(BigPointCount)));
    const size_t frameSize = Model(BigPointCount).size();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        // A range of 9999 big frames can't finish before the signal arrives.
        TavrinProcess process = StartTavrin({"export", "--model", "big.lwo", "--range", "1", "9999", "--out", "take.lwo"},
                                            {.folder = dir});
        ASSERT_TRUE(process.Started());
        // The signal arrives while a frame is half written.
        ASSERT_FALSE(StopWithTemporary(process, dir).empty());
        // The signal waits while the process is stopped; SIGCONT on the next line lets it be
        // handled at the half-written frame.
        ASSERT_TRUE(process.Kill(sig));
        ASSERT_TRUE(process.Kill(SIGCONT));
        const TavrinResult run = process.Wait();
        EXPECT_EQ(run.signal, sig) << run.err;   // a shell sees 128 + the signal (130 for SIGINT)
        int frames = 0;
        // Every take.* file left must be a whole frame, and no hidden file may remain.
        for (const std::string& name : FilesIn(dir)) {
            EXPECT_NE(name[0], '.') << name;
            if (name.rfind("take.", 0) == 0) {
                frames++;
                EXPECT_EQ(ReadBytes(dir + "/" + name).size(), frameSize) << name;
            }
            // Frames and hidden files are removed so the next signal's run starts from an empty
            // output.
            if (name[0] == '.' || name.rfind("take.", 0) == 0) fs::remove(dir + "/" + name);
        }
        // Fewer than 9999 frames shows the run was really cut short.
        EXPECT_LT(frames, 9999);
    }
}

TEST_F(ExportSafety, TwoExportsToTheSameNamesBothSucceed)
{
    ASSERT_TRUE(WriteBytes(dir + "/big.lwo", Model(BigPointCount)));
    TavrinProcess first = StartTavrin({"export", "--model", "big.lwo", "--range", "1", "300", "--out", "take.lwo"},
                                      {.folder = dir});
    ASSERT_TRUE(first.Started());
    // The second starts while the first is halfway through a frame.
    ASSERT_FALSE(StopWithTemporary(first, dir).empty());
    // The second run writes take.0001.lwo to take.0003.lwo while the first still holds its
    // temporary file.
    const TavrinResult second = Export({"--model", "head.lwo", "--range", "1", "3", "--out", "take.lwo"});
    EXPECT_EQ(second.exitCode, 0) << second.err;
    ASSERT_TRUE(first.Kill(SIGCONT));
    const TavrinResult run = first.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The first run resumes and finishes last, so its big frame 300 is what remains.
    EXPECT_EQ(ReadBytes(dir + "/take.0300.lwo").size(), Model(BigPointCount).size());
    for (const std::string& name : FilesIn(dir)) EXPECT_NE(name[0], '.') << name;
}

TEST_F(ExportSafety, AfterAKillALaterRunClearsWhatEveryWriterLeft)
{
    ASSERT_TRUE(WriteBytes(dir + "/big.lwo", Model(BigPointCount)));
    // Ten big pose files big.0001.lwo to big.0010.lwo are written for the glTF run.
    for (int p = 1; p <= 10; p++) {
        char name[32];
        snprintf(name, sizeof name, "/big.%04d.lwo", p);
        ASSERT_TRUE(WriteBytes(dir + name, Model(BigPointCount, (float)p)));
    }
    // Killed outright halfway through the glTF file, then halfway through a
    // frame: each run clears what the one before it left.
    const struct {
        std::vector<std::string> args;
        std::string temporary;   // how the name of what it leaves begins
    } killed[] = {
        {{"export", "--model", "big.lwo", "--poses", "big.0001.lwo", "--range", "1", "9999", "--gltf", "t.glb"}, ".t.glb."},
        {{"export", "--model", "big.lwo", "--range", "1", "9999", "--out", "take.lwo"}, ".take.0"},
    };
    // This holds the leftover name from the previous kind of run; while it is empty the set holds
    // only "", which no file name can match.
    std::string before;
    for (const auto& k : killed) {
        std::string left;
        // StopWithTemporary returns an empty name when the run ends or times out first, so the
        // test tries up to 50 times.
        for (int attempt = 0; attempt < 50 && left.empty(); attempt++) {
            TavrinProcess process = StartTavrin(k.args, {.folder = dir});
            ASSERT_TRUE(process.Started());
            left = StopWithTemporary(process, dir, {before});
            // Once the new run is writing, the earlier run's leftover must already be gone.
            if (!left.empty() && !before.empty()) {
                EXPECT_FALSE(fs::exists(dir + "/" + before)) << before;
            }
            // SIGKILL takes effect even on a stopped process and gives it no chance to clean up,
            // so its temporary file stays.
            process.Kill(SIGKILL);
            process.Wait();
        }
        ASSERT_FALSE(left.empty()) << k.temporary;
        EXPECT_EQ(left.rfind(k.temporary, 0), 0u) << left;
        EXPECT_TRUE(fs::exists(dir + "/" + left)) << left;
        before = left;
    }
    // The same for a scene's; a later run of another writer clears them all.
    ASSERT_TRUE(WriteText(".talk.scene.tavrin-Ab12Cd", "p 1 35\n"));
    const TavrinResult later =
        RunTavrin({"import-breakdown", TAVRIN_TEST_FIXTURES "/breakdown/talk.tsv", "--out", "new.scene"}, {.folder = dir});
    ASSERT_EQ(later.exitCode, 0) << later.err;
    for (const std::string& name : FilesIn(dir)) EXPECT_NE(name[0], '.') << name;
}

}  // namespace
