// The GET and PUT commands as a person runs them from the menu column, with
// the dialogs answered by the test.
#include "window/menu_driver.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "anim/channels.h"
#include "anim/phoneme_tracks.h"
#include "core/lwob_bytes.h"
#include "mesh/mesh_store.h"
#include "mesh/view.h"
#include "playback/transport.h"
#include "shell/commands.h"
#include "shell/startup.h"

namespace {

using namespace driver;

const std::string kBall = TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo";

// Every text the status line showed, in order.
std::vector<std::string> shownStatus;
void (*windowPainter)(const char*) = nullptr;
void RecordStatus(const char* text)
{
    shownStatus.push_back(text);
    if (windowPainter) windowPainter(text);
}

bool Shown(const std::string& text)
{
    for (const std::string& s : shownStatus)
        if (s == text) return true;
    return false;
}

class FileCommands : public testing::Test {
protected:
    std::string folder;
    void SetUp() override
    {
        folder = driver::MakeTempFolder();
        ASSERT_TRUE(Open(folder)) << "no window: run under a display";
        shownStatus.clear();
        windowPainter = statusPainter;
        statusPainter = RecordStatus;
    }
    void TearDown() override
    {
        statusPainter = windowPainter;
        unsetenv("TAVRIN_FILE_DIALOG");
        CloseWindow();
    }
    void GetModel(const std::string& path)
    {
        QueueDialogAnswer(path.c_str());
        Choose("GET", "Model");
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
    EXPECT_GT(DrawnViewPixels(true), 1000);
    EXPECT_GT(DrawnViewPixels(false), 1000) << "both buffers hold the head";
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
        EXPECT_TRUE(driver::FileExists(folder + name)) << name;
    }
    EXPECT_FALSE(driver::FileExists(folder + "/face.0051.lwo"));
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
        EXPECT_TRUE(driver::FileExists(folder + f)) << f;
    EXPECT_FALSE(driver::FileExists(folder + "/talk.0004.lwo"));
    EXPECT_TRUE(Shown("saving " + folder + "/talk.0002.lwo."));
    EXPECT_EQ(FrameRange.currentFrame, 3);
    EXPECT_EQ(solidView, 1) << "the view is drawn filled after an export";
    EXPECT_EQ(visibleOnlyEval, 0);
    EXPECT_GT(DrawnViewPixels(true), 1000);
    EXPECT_GT(DrawnViewPixels(false), 1000);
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
        shownStatus.clear();
        if (!c.answer.empty()) QueueDialogAnswer(c.answer.c_str());
        Choose(c.menu, c.item);
        EXPECT_EQ(std::string(statusText), c.said);
        EXPECT_TRUE(Shown(c.said));
    }
    EXPECT_FALSE(driver::FileExists(folder + "/talk.0001.lwo"));
    EXPECT_FALSE(driver::FileExists(folder + "/one.lwo"));
    EXPECT_EQ(PhonemeTrack[0][12], NoKey);
    EXPECT_EQ(PerformanceChannels[2].enabled, 0);
    CurrentChannel = 0;
}

TEST_F(FileCommands, SingleModelIsWrittenUnderTheChosenName)
{
    GetModel(kBall);
    QueueDialogAnswer((folder + "/single").c_str());
    Choose("PUT", "Single Model");
    EXPECT_TRUE(driver::FileExists(folder + "/single.lwo"));
    EXPECT_EQ(solidView, 1);
    EXPECT_EQ(menuSharedState, 0);
}

TEST_F(FileCommands, SceneRoundTripsThroughTheMenus)
{
    FrameRange.startFrame = 5;
    FrameRange.endFrame = 120;
    QueueDialogAnswer((folder + "/take").c_str());
    Choose("PUT", "Scene");
    ASSERT_TRUE(driver::FileExists(folder + "/take.scene"));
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

TEST_F(FileCommands, DemoStartWritesAndLoadsTheDemoFiles)
{
    if (!LoadDemoAtStart())
        GTEST_SKIP() << "no demo writer in this build: " << statusText;
    char demo[1024];
    ASSERT_TRUE(DemoFolder(demo, sizeof demo));
    EXPECT_EQ(std::string(demo), folder + "/tavrin/demo");
    EXPECT_TRUE(driver::FileExists(std::string(demo) + "/head.lwo"));
    EXPECT_TRUE(driver::FileExists(std::string(demo) + "/head.0050.lwo"));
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

}  // namespace
