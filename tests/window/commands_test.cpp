// The GET and PUT commands as a person runs them from the menu column, with
// the dialogs answered by the test.
#include <errno.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/lwob_bytes.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "platform/dialog_stand_in.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/platform/platform.h"
#include "window/steps/commands.h"
#include "window/shell/startup.h"
#include "window/screen/screen.h"
#include "window/wav_bytes.h"
#include "window/window_harness.h"
#include "window/steps/menu_steps.h"

namespace {

const std::string kBall = TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo";

// Whether the status line showed the text at once since its log was emptied.
bool Shown(const std::string& text)
{
    const int32_t kept = std::min<int32_t>(StatusLog.count, StatusLogLines);
    for (int32_t i = StatusLog.count - kept; i < StatusLog.count; i++)
        if (text == StatusLog.lines[i % StatusLogLines]) return true;
    return false;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class FileCommands : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        StatusLog.count = 0;
    }
    void TearDown() override
    {
        unsetenv("TAVRIN_FILE_DIALOG");
        WindowTest::TearDown();
    }
};

TEST_F(FileCommands, GetModelFromTheMenuShowsTheHead)
{
    EXPECT_EQ(DrawnViewPixels(), 0) << "the view starts empty";
    GetModel(kBall);
    EXPECT_EQ(QueuedDialogAnswers(), 0);
    EXPECT_EQ(vertexCount, 266);
    EXPECT_TRUE(Shown("totalverts = 266  totalfaces = 528"));
    EXPECT_GT(edgeCount, 0);
    EXPECT_EQ(getModelState, 0) << "the item shows pressed only while its command runs";
    EXPECT_GT(DrawnViewPixels(FrontBuffer), 1000);
    EXPECT_GT(DrawnViewPixels(BackBuffer), 1000) << "both buffers hold the head";
}

TEST_F(FileCommands, OpenRequiresAnExistingFileAndAppendsTheExtension)
{
    GetModel(folder + "/missing");
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(std::string(statusText), "Can't open " + folder + "/missing.lwo: No such file or directory");

    // A name without extension gets .lwo appended before it is opened.
    std::ifstream in(kBall, std::ios::binary);
    std::ofstream(folder + "/ball.lwo", std::ios::binary) << in.rdbuf();
    GetModel(folder + "/ball");
    EXPECT_EQ(vertexCount, 266);
}

TEST_F(FileCommands, CancelledDialogLoadsNothingButRepaints)
{
    GetModel("");
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(getModelState, 0);
    EXPECT_EQ(AppMode, ModeIdle);
}

TEST_F(FileCommands, PutPosesWritesFiftyFiles)
{
    GetModel(kBall);
    QueueDialogAnswer((folder + "/face").c_str());
    Choose("PUT", "Poses");
    for (int p = 1; p <= 50; p++) {
        char name[64];
        snprintf(name, sizeof name, "/face.%04d.lwo", p);
        EXPECT_TRUE(FileExists(folder + name)) << name;
    }
    EXPECT_FALSE(FileExists(folder + "/face.0051.lwo"));
    EXPECT_EQ(putPosesState, 0);

    // And read back as a set.
    QueueDialogAnswer((folder + "/face.0017.lwo").c_str());
    Choose("GET", "Poses");
    EXPECT_EQ(std::string(posePath), folder + "/face.0017.lwo");
}

TEST_F(FileCommands, ModelSequenceWritesTheRangeAndEndsFilled)
{
    GetModel(kBall);
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 3;
    solidPreference = 0;   // the user works in wireframe
    QueueDialogAnswer((folder + "/talk.lwo").c_str());
    Choose("PUT", "Model sequence");
    for (const char* f : {"/talk.0001.lwo", "/talk.0002.lwo", "/talk.0003.lwo"})
        EXPECT_TRUE(FileExists(folder + f)) << f;
    EXPECT_FALSE(FileExists(folder + "/talk.0004.lwo"));
    EXPECT_TRUE(Shown("saving " + folder + "/talk.0002.lwo."));
    EXPECT_EQ(FrameRange.currentFrame, 3);
    EXPECT_EQ(solidView, 1) << "the view is drawn filled after an export";
    EXPECT_EQ(visibleOnlyEval, 0);
    EXPECT_GT(DrawnViewPixels(FrontBuffer), 1000);
    EXPECT_GT(DrawnViewPixels(BackBuffer), 1000);
}

// A command that has nothing to do, or that changes nothing on the screen,
// says on the status line what it did; no earlier message is left standing.
TEST_F(FileCommands, CommandsSayWhatTheyDidOrWhyNot)
{
    PhonemeTrack[0][12] = 35;
    CurrentChannel = 2;
    PerformanceChannels[2].enabled = 1;
    const struct {
        const char* menu;
        const char* item;
        std::string answer;   // the file dialog's, if the command asks
        std::string said;
    } cases[] = {
        {"PUT", "Single Model", folder + "/one.lwo", "Can't save " + folder + "/one.lwo: no base model loaded"},
        {"PUT", "Model sequence", folder + "/talk.lwo", "Can't save " + folder + "/talk.lwo: no base model loaded"},
        {"EDIT", "clear phonemes", "", "phonemes cleared"},
        {"EDIT", "clear performances", "", "performance of group2 cleared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        ShowStatusNow("the message of an earlier command");
        StatusLog.count = 0;
        if (!c.answer.empty()) QueueDialogAnswer(c.answer.c_str());
        Choose(c.menu, c.item);
        EXPECT_EQ(std::string(statusText), c.said);
        EXPECT_TRUE(Shown(c.said));
    }
    EXPECT_FALSE(FileExists(folder + "/talk.0001.lwo"));
    EXPECT_FALSE(FileExists(folder + "/one.lwo"));
    EXPECT_EQ(PhonemeTrack[0][12], NoKey);
    EXPECT_EQ(PerformanceChannels[2].enabled, 0);
    CurrentChannel = 0;
}

// Each load and save ends saying what it did, as a person reads it; no
// finished job stays up as if it were still at work.
TEST_F(FileCommands, LoadsAndSavesSayWhatTheyDid)
{
    GetModel(kBall);
    EXPECT_STREQ(statusText, "Loaded java3d_greenball.lwo: 266 points, 528 polygons");
    QueueDialogAnswer((folder + "/face").c_str());
    Choose("PUT", "Poses");
    EXPECT_STREQ(statusText, "Saved 50 poses: face.0001.lwo to face.0050.lwo");
    remove((folder + "/face.0050.lwo").c_str());
    QueueDialogAnswer((folder + "/face.0001.lwo").c_str());
    Choose("GET", "Poses");
    EXPECT_STREQ(statusText, "Loaded 49 poses from face.0001.lwo; 1 of 50 files missing, each repeats the pose before it");
    QueueDialogAnswer((folder + "/one").c_str());
    Choose("PUT", "Single Model");
    EXPECT_STREQ(statusText, "Saved one.lwo: the head as shown, 266 points");
    FrameRange.endFrame = 3;
    QueueDialogAnswer((folder + "/take").c_str());
    Choose("PUT", "Model sequence");
    EXPECT_STREQ(statusText, "Saved frames 1 to 3: take.0001.lwo to take.0003.lwo");
    QueueDialogAnswer((folder + "/take").c_str());
    Choose("PUT", "Scene");
    EXPECT_STREQ(statusText, "Saved take.scene, frames 1 to 3");
}

TEST_F(FileCommands, SingleModelIsWrittenUnderTheChosenName)
{
    GetModel(kBall);
    QueueDialogAnswer((folder + "/single").c_str());
    Choose("PUT", "Single Model");
    EXPECT_TRUE(FileExists(folder + "/single.lwo"));
    EXPECT_EQ(solidView, 1);
    EXPECT_EQ(menuSharedState, 0);
}

TEST_F(FileCommands, SceneRoundTripsThroughTheMenus)
{
    FrameRange.startFrame = 5;
    FrameRange.endFrame = 120;
    QueueDialogAnswer((folder + "/take").c_str());
    Choose("PUT", "Scene");
    ASSERT_TRUE(FileExists(folder + "/take.scene"));
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 9999;
    QueueDialogAnswer((folder + "/take.scene").c_str());
    Choose("GET", "Scene");
    EXPECT_EQ(FrameRange.startFrame, 5);
    EXPECT_EQ(FrameRange.endFrame, 120);
    EXPECT_EQ(menuSharedState, 0);
}

TEST_F(FileCommands, PromptInTheWindowTakesATypedPath)
{
    setenv("TAVRIN_FILE_DIALOG", "prompt", 1);
    std::ifstream in(kBall, std::ios::binary);
    std::ofstream(folder + "/ball.lwo", std::ios::binary) << in.rdbuf();
    SetDialogFolder(folder.c_str());
    // A name that does not exist is refused and the prompt stays; Esc cancels.
    PlatformPushText("nothing");
    PlatformPushKey(40, 1, 0);   // Enter
    PlatformPushKey(41, 1, 0);   // Esc
    GetModelCommand();
    EXPECT_EQ(vertexCount, 0);
    // Typing, a Backspace, and Enter: the prompt starts in the folder.
    PlatformPushText("balx");
    PlatformPushKey(42, 1, 0);   // Backspace
    PlatformPushText("l");
    PlatformPushKey(40, 1, 0);
    GetModelCommand();
    EXPECT_EQ(vertexCount, 266);
}

// The prompt as a shell's line: Tab completes a name from its folder, Ctrl+U
// clears the line, a path typed from the root replaces the folder offered;
// its text stays inside its box, and closing it leaves the window as it was.
TEST_F(FileCommands, ThePromptCompletesClearsAndTakesAWholePath)
{
    setenv("TAVRIN_FILE_DIALOG", "prompt", 1);
    {
        std::ifstream in(kBall, std::ios::binary);
        std::ofstream(folder + "/ball.lwo", std::ios::binary) << in.rdbuf();
    }
    std::ofstream(folder + "/banner.txt") << "not a model";
    mkdir((folder + "/balls").c_str(), 0700);
    SetDialogFolder(folder.c_str());
    // "b" + Tab stops where ball.lwo, balls/ and banner.txt part; "l" + Tab
    // leaves ball.lwo and balls; ".l" + Tab is the one file.
    PlatformPushText("b");
    PlatformPushKey(43, 1, 0);   // Tab
    PlatformPushText("l");
    PlatformPushKey(43, 1, 0);
    PlatformPushText(".");
    PlatformPushKey(43, 1, 0);
    PlatformPushKey(UsbEnter, 1, 0);
    GetModelCommand();
    EXPECT_EQ(vertexCount, 266);
    EXPECT_EQ(std::string(modelPath), folder + "/ball.lwo");

    // Ctrl+U, then the whole path from the root.
    SetDialogFolder((folder + "/balls").c_str());
    PlatformPushText("junk");
    PlatformPushKey(UsbLeftCtrl, 1, 0);
    PlatformPushKey(24, 1, 0);   // U
    PlatformPushKey(24, 0, 0);
    PlatformPushKey(UsbLeftCtrl, 0, 0);
    PlatformPushText((folder + "/ball").c_str());
    PlatformPushKey(UsbEnter, 1, 0);
    char name[500];
    const FileDialogRequest openModel = {"Open Model File", "Lightwave LWO files *.lwo", "*.lwo", "lwo", 1, 0};
    ASSERT_TRUE(RunFileDialog(openModel, name, sizeof name));
    EXPECT_EQ(std::string(name), folder + "/ball.lwo");

    // Esc: nothing of the prompt stays in either buffer.
    FullRedraw();
    const std::vector<Rgb> shown = ReadBlock(FrontBuffer, 0, 0, ClientWidth, ClientHeight);
    PlatformPushKey(UsbEsc, 1, 0);
    EXPECT_FALSE(RunFileDialog(openModel, name, sizeof name));
    EXPECT_TRUE(shown == ReadBlock(FrontBuffer, 0, 0, ClientWidth, ClientHeight));
    EXPECT_TRUE(shown == ReadBlock(BackBuffer, 0, 0, ClientWidth, ClientHeight));

    // A path longer than the box shows its end, within the box.
    const std::string longPath = "/" + std::string(300, 'd') + "/head.lwo";
    const int width = OverlayToPixelX(700) - OverlayToPixelX(100);
    const std::string fits = TextEndThatFits(longPath, width);
    EXPECT_LE(TextWidth(fits.c_str()), width);
    EXPECT_EQ(fits.substr(0, 3), "...");
    EXPECT_EQ(fits.substr(fits.size() - 9), "/head.lwo");
    EXPECT_GT(TextWidth(fits.c_str()), width - 20) << "as much as fits";
    const std::string start = TextStartThatFits(longPath, width);
    EXPECT_LE(TextWidth(start.c_str()), width);
    EXPECT_EQ(start.substr(start.size() - 3), "...");
}

// A name that is there but is no file is said for what it is.
TEST_F(FileCommands, ThePromptSaysWhatANameIsWhenItIsNoFile)
{
    setenv("TAVRIN_FILE_DIALOG", "prompt", 1);
    SetDialogFolder(folder.c_str());
    ASSERT_EQ(mkfifo((folder + "/pipe.lwo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder + "/heads.lwo").c_str(), 0700), 0);
    const struct {
        const char* typed;
        std::string said;
    } cases[] = {
        {"pipe", "Can't open " + folder + "/pipe.lwo: it is a named pipe, not a file"},
        {"heads.lwo", "Can't open " + folder + "/heads.lwo: it is a folder"},
        {"none", "Can't open " + folder + "/none.lwo: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PlatformPushText(c.typed);
        PlatformPushKey(UsbEnter, 1, 0);
        PlatformPushKey(UsbEsc, 1, 0);
        GetModelCommand();
        EXPECT_EQ(vertexCount, 0);
        EXPECT_EQ(std::string(statusText), c.said);
    }
    // The same from a dialog that returns such a name.
    GetModel(folder + "/pipe.lwo");
    EXPECT_EQ(std::string(statusText), "Can't open " + folder + "/pipe.lwo: it is a named pipe, not a file");
}

TEST_F(FileCommands, ADesktopDialogThatCannotAnswerGivesWayToThePrompt)
{
    {
        std::ifstream in(kBall, std::ios::binary);
        std::ofstream(folder + "/ball.lwo", std::ios::binary) << in.rdbuf();
    }
    const FileDialogRequest openModel = {"Open Model File", "Lightwave LWO files *.lwo", "*.lwo", "lwo", 1, 0};
    auto typeBall = [] {
        PlatformPushText("ball");
        PlatformPushKey(UsbEnter, 1, 0);
    };
    DialogStandIn standIn(folder + "/dialogs", {"zenity"});
    const struct {
        const char* name;
        DialogAnswer answer;
    } cases[] = {
        {"exit status 5", {5, folder + "/ball.lwo"}},
        {"exit 0 without a name", {0, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        standIn.Answer({c.answer});
        SetDialogFolder(folder.c_str());
        // The desktop dialog is modal: keys typed while it is up go nowhere.
        // Type once the program has reaped it (or after a minute, to end).
        std::thread typist([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (std::chrono::steady_clock::now() < giveUp) {
                const std::vector<DialogRun> runs = standIn.Runs();
                if (!runs.empty() && kill(runs[0].pid, 0) != 0 && errno == ESRCH) break;
                usleep(5 * 1000);
            }
            typeBall();
        });
        char name[500];
        const bool chosen = RunFileDialog(openModel, name, sizeof name);
        typist.join();
        EXPECT_TRUE(chosen);
        EXPECT_EQ(std::string(name), folder + "/ball.lwo");
        EXPECT_EQ(standIn.Runs().size(), 1u);
        Drain();
    }
    // Not installed at all: it cannot start, so nothing modal comes first.
    setenv("TAVRIN_FILE_DIALOG", "zenity", 1);
    const char* path = getenv("PATH");
    const std::string oldPath = path ? path : "";
    setenv("PATH", (folder + "/nothing").c_str(), 1);
    SetDialogFolder(folder.c_str());
    typeBall();
    char name[500];
    const bool chosen = RunFileDialog(openModel, name, sizeof name);
    setenv("PATH", oldPath.c_str(), 1);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(std::string(name), folder + "/ball.lwo");
}

TEST_F(FileCommands, DemoStartWritesAndLoadsTheDemoFiles)
{
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    char demo[1024];
    ASSERT_TRUE(DemoFolder(demo, sizeof demo));
    EXPECT_EQ(std::string(demo), folder + "/tavrin/demo");
    EXPECT_TRUE(FileExists(std::string(demo) + "/head.lwo"));
    EXPECT_TRUE(FileExists(std::string(demo) + "/head.0050.lwo"));
    EXPECT_GT(vertexCount, 0);
    EXPECT_EQ(std::string(posePath), std::string(demo) + "/head.0001.lwo");
    EXPECT_EQ(QueuedDialogAnswers(), 0);
    EXPECT_GT(DrawnViewPixels(), 1000);
    // A second start finds the files and loads them again without writing.
    struct stat before, after;
    stat((std::string(demo) + "/head.lwo").c_str(), &before);
    EXPECT_TRUE(LoadDemoAtStart());
    stat((std::string(demo) + "/head.lwo").c_str(), &after);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

TEST_F(FileCommands, PutNeverWritesOverTheLoadedModelOrPoseSet)
{
    // A pose set of the ball, loaded as the poses.
    GetModel(kBall);
    QueueDialogAnswer((folder + "/face").c_str());
    Choose("PUT", "Poses");
    QueueDialogAnswer((folder + "/face.0001.lwo").c_str());
    Choose("GET", "Poses");
    struct stat before;
    ASSERT_EQ(stat((folder + "/face.0007.lwo").c_str(), &before), 0);

    FrameRange.startFrame = 1;
    FrameRange.endFrame = 9;
    for (const char* menu : {"Model sequence", "Poses"}) {
        SCOPED_TRACE(menu);
        QueueDialogAnswer((folder + "/face.lwo").c_str());
        Choose("PUT", menu);
        EXPECT_EQ(std::string(statusText).rfind("Can't save over face.0001.lwo: it is the loaded pose file", 0), 0u)
            << statusText;
        struct stat after;
        ASSERT_EQ(stat((folder + "/face.0007.lwo").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the pose file was replaced";
    }
    EXPECT_EQ(putPosesState, 0);
    EXPECT_EQ(putSequenceState, 0);

    // The model itself under a frame's name, through a link.
    ASSERT_EQ(symlink(kBall.c_str(), (folder + "/ball.0002.lwo").c_str()), 0);
    QueueDialogAnswer((folder + "/ball.lwo").c_str());
    Choose("PUT", "Model sequence");
    EXPECT_EQ(std::string(statusText).rfind("Can't save over ball.0002.lwo: it is the loaded model", 0), 0u) << statusText;
    EXPECT_FALSE(FileExists(folder + "/ball.0001.lwo"));
}

// One rule for every PUT: no output is the loaded model, a loaded pose file
// or the loaded sound. A scene may still be saved over the scene it was read
// from: that is saving.
TEST_F(FileCommands, EveryPutRefusesTheLoadedFiles)
{
    const std::string ball = folder + "/ball.lwo", sound = folder + "/talk.wav", scene = folder + "/take.scene";
    {
        std::ifstream from(kBall, std::ios::binary);
        std::ofstream(ball, std::ios::binary) << from.rdbuf();
        std::ofstream(sound, std::ios::binary) << WavBytes({1, 1, 8000, 8}, 80000);
    }
    GetModel(ball);
    QueueDialogAnswer((folder + "/face").c_str());
    Choose("PUT", "Poses");
    QueueDialogAnswer((folder + "/face.0001.lwo").c_str());
    Choose("GET", "Poses");
    QueueDialogAnswer(sound.c_str());
    Choose("GET", "Audio file");
    ASSERT_EQ(SoundLoaded, 1) << statusText;
    const struct {
        const char* item;
        std::string answer;
        std::string said;
    } cases[] = {
        {"glTF animation", sound, "Can't save over talk.wav: it is the loaded sound talk.wav"},
        {"Scene", sound, "Can't save over talk.wav: it is the loaded sound talk.wav"},
        {"Single Model", ball, "Can't save over ball.lwo: it is the loaded model ball.lwo"},
        {"Single Model", folder + "/face.0003.lwo", "Can't save over face.0003.lwo: it is the loaded pose file face.0003.lwo"},
        {"Single Model", folder + "/sub/../talk.wav", "Can't save over talk.wav: it is the loaded sound talk.wav"},
    };
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0700), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.answer);
        struct stat before, after;
        ASSERT_EQ(stat(c.answer.c_str(), &before), 0);
        QueueDialogAnswer(c.answer.c_str());
        Choose("PUT", c.item);
        EXPECT_EQ(std::string(statusText), c.said);
        ASSERT_EQ(stat(c.answer.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
        EXPECT_EQ(after.st_size, before.st_size);
    }

    QueueDialogAnswer(scene.c_str());
    Choose("PUT", "Scene");
    QueueDialogAnswer(scene.c_str());
    Choose("GET", "Scene");
    struct stat before, after;
    ASSERT_EQ(stat(scene.c_str(), &before), 0);
    QueueDialogAnswer(scene.c_str());
    Choose("PUT", "Scene");
    ASSERT_EQ(stat(scene.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the scene read was not saved again: " << statusText;
    SoundLoaded = 0;
}

// Every PUT that writes nothing says why.
TEST_F(FileCommands, ASequenceOfABackwardsRangeSaysWhyNothingWasSaved)
{
    GetModel(kBall);
    FrameRange.startFrame = 12;
    FrameRange.endFrame = 5;
    QueueDialogAnswer((folder + "/talk.lwo").c_str());
    Choose("PUT", "Model sequence");
    const std::string shown = statusText, end = "talk.lwo: the frame range 12 to 5 holds no frame to write";
    EXPECT_EQ(shown.rfind("Can't save /", 0), 0u) << shown;
    ASSERT_GT(shown.size(), end.size());
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << shown;
    EXPECT_FALSE(FileExists(folder + "/talk.0005.lwo"));
    EXPECT_FALSE(FileExists(folder + "/talk.0012.lwo"));
}

// A reason names its file: when the path is too long for the status line,
// the middle of its folder gives way, never the reason at its end.
TEST_F(FileCommands, ALongPathGivesWayOnTheStatusLineNotTheReason)
{
    std::string deep = folder;
    for (const char* part : {"/projects", "/a-rather-long-folder-name-for-the-takes-of-this-week", "/heads"})
        ASSERT_EQ(mkdir((deep += part).c_str(), 0700), 0);
    std::string deeper = deep;
    for (int i = 0; i < 3; i++) ASSERT_EQ(mkdir((deeper += "/" + std::string(120, 'd')).c_str(), 0700), 0);
    for (const std::string& at : {deep, deeper}) {
        SCOPED_TRACE(at.size());
        const std::string model = at + "/x.lwo";
        std::ofstream(model) << "not a model";
        GetModel(model);
        const std::string shown = statusText;
        EXPECT_EQ(shown.rfind("Can't read " + folder.substr(0, 8), 0), 0u) << shown;
        EXPECT_NE(shown.find("..."), std::string::npos) << shown;
        const std::string end = "/x.lwo: not an LWOB object";
        ASSERT_GT(shown.size(), end.size());
        EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << shown;
        int x0, y0, x1, y1;
        StatusBoxRect(&x0, &y0, &x1, &y1);
        EXPECT_LE(PlatformTextWidth(shown.c_str()), OverlayToPixelX(x1) - OverlayToPixelX(x0 + 12)) << shown;
    }
}

TEST_F(FileCommands, ADamagedDemoCacheIsWrittenAgain)
{
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    const int points = vertexCount;
    char demo[1024];
    ASSERT_TRUE(DemoFolder(demo, sizeof demo));
    for (const char* damaged : {"/head.lwo", "/head.0031.lwo", "/talk.scene", "/talk.wav"}) {
        SCOPED_TRACE(damaged);
        ASSERT_TRUE(std::ofstream(std::string(demo) + damaged, std::ios::trunc).good());   // `: > file`
        vertexCount = 0;
        ASSERT_TRUE(LoadDemoAtStart()) << statusText;
        EXPECT_EQ(vertexCount, points);
        struct stat st;
        ASSERT_EQ(stat((std::string(demo) + damaged).c_str(), &st), 0);
        EXPECT_GT(st.st_size, 0);
        EXPECT_EQ(FrameRange.endFrame, 103);
    }
}

TEST_F(FileCommands, TheCacheFolderKeepsItsModeAndALinkOfTheUserIsFollowed)
{
    // ~/.cache/tavrin as a link the user made to a folder of mode 0755.
    const std::string real = folder + "/elsewhere";
    ASSERT_EQ(mkdir(real.c_str(), 0755), 0);
    chmod(real.c_str(), 0755);
    ASSERT_EQ(symlink(real.c_str(), (folder + "/tavrin").c_str()), 0);
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    EXPECT_EQ(std::string(templatePath), folder + "/tavrin/template.lwo");
    EXPECT_TRUE(FileExists(real + "/template.lwo"));
    EXPECT_TRUE(FileExists(real + "/demo/head.lwo"));
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u) << "a folder the program did not make keeps its mode";
    // And the poses can be saved from the template found through the link.
    QueueDialogAnswer((folder + "/out").c_str());
    Choose("PUT", "Poses");
    EXPECT_TRUE(FileExists(folder + "/out.0050.lwo")) << statusText;
}

}  // namespace

TEST_F(FileCommands, GltfAnimationIsWrittenFromTheMenuButNeverOverTheModel)
{
    // A copy, so that a failing refusal cannot touch the shared sample.
    const std::string ball = folder + "/ball.lwo";
    {
        std::ifstream from(kBall, std::ios::binary);
        std::ofstream(ball, std::ios::binary) << from.rdbuf();
    }
    GetModel(ball);
    for (int p : {33, 40}) {
        for (int v = 0; v < vertexCount; v++) PoseSlot(p)[v].y = neutral[v].y + 0.1f * (float)(p - 30);
        PosesChanged(p);
    }
    PhonemeTrack[0][2] = 33;
    PhonemeTrack[0][9] = 40;
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 12;
    QueueDialogAnswer((folder + "/talk").c_str());
    Choose("PUT", "glTF animation");
    const std::string file = folder + "/talk.glb";
    ASSERT_TRUE(FileExists(file));
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "glTF");
    EXPECT_EQ(std::string(statusText).rfind("wrote talk.glb: 2 morph targets, frames 1 to 12, ", 0), 0u) << statusText;
    EXPECT_EQ(menuSharedState, 0);

    struct stat before, after;
    ASSERT_EQ(stat(ball.c_str(), &before), 0);
    QueueDialogAnswer(ball.c_str());
    Choose("PUT", "glTF animation");
    ASSERT_EQ(stat(ball.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtime, before.st_mtime);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(std::string(statusText).rfind("Can't save over ball.lwo: it is the loaded model", 0), 0u)
        << statusText;
}

// A surface name in 8-bit text, as older modellers wrote it: the file says
// it in UTF-8, and the window goes on.
TEST_F(FileCommands, GltfAnimationTakesAnEightBitSurfaceName)
{
    Bytes cone = ReadBytes(TAVRIN_SHARED_FIXTURES "/lwob/java3d_redcone.lwo");
    const std::string text(cone.begin(), cone.end());
    const size_t at = text.find(std::string("SRFS\0\0\0\4red\0", 12));
    ASSERT_NE(at, std::string::npos);
    cone[at + 9] = 0xE9;   // "r\xE9d"
    ASSERT_TRUE(WriteBytes(folder + "/cone.lwo", cone));
    GetModel(folder + "/cone.lwo");
    ASSERT_EQ(vertexCount, 26);
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 5;
    QueueDialogAnswer((folder + "/cone").c_str());
    Choose("PUT", "glTF animation");
    EXPECT_EQ(std::string(statusText), "wrote cone.glb: no pose moves the head, so it holds no animation");
    const Bytes glb = ReadBytes(folder + "/cone.glb");
    const std::string json(glb.begin(), glb.end());
    EXPECT_NE(json.find("\"name\":\"r\xC3\xA9" "d\""), std::string::npos);
    EXPECT_EQ(menuSharedState, 0);
    EXPECT_EQ(AppMode, ModeIdle);
}
