// Work that reopens: a scene saved with a model, a pose set and a sound opens
// them again, says which it could not find, and shows its frame at once.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/reasons.h"
#include "core/formats/demo_files.h"
#include "core/mesh/mesh_store.h"
#include "core/sculpt/edit_history.h"
#include "core/time/sound.h"
#include "core/time/sound_envelope.h"
#include "run_tavrin.h"
#include "window/draw/buffers.h"
#include "window/panels/phoneme_strip.h"
#include "window/steps/commands.h"
#include "window/wav_bytes.h"
#include "window_harness.h"

namespace {

const Rgb Wave = {StripWave.r, StripWave.g, StripWave.b};

class Reopen : public WindowTest {
protected:
    std::string work;   // the demo's files, as a user's own

    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        work = folder + "/work";
        SoundLoaded = 0;   // tests run by hand share one process
        soundPath[0] = 0;
        char why[ReasonSize];
        ASSERT_TRUE(WriteDemoFiles(work.c_str(), DemoIntoUserFolder, why, sizeof why)) << why;
    }

    static std::vector<uint8_t> Thumbnail(int p)
    {
        const ThumbnailSlot& s = ThumbnailCache[p];
        if (!s.pixels) return {};
        const int stride = (s.width * 3 + 3) & ~3;
        return std::vector<uint8_t>(s.pixels, s.pixels + (size_t)stride * s.height);
    }
    static int WavePixels() { return CountColour(FrontBuffer, StripX0, StripY0, StripX1, StripY1, Wave); }
    static bool DisplayIsNeutral()
    {
        for (int i = 0; i < vertexCount; i++)
            if (DisplaySlot()[i].x != neutral[i].x || DisplaySlot()[i].y != neutral[i].y ||
                DisplaySlot()[i].z != neutral[i].z)
                return false;
        return true;
    }
};

TEST_F(Reopen, GetSceneBringsBackTheHeadPosesSoundAndKeysAtTheirFrame)
{
    // The work: a head, its poses and its sound loaded through the menus,
    // and a wide-open mouth keyed on the first frame.
    GetModel(work + "/head.lwo");
    QueueDialogAnswer((work + "/head.0001.lwo").c_str());
    Choose("GET", "Poses");
    QueueDialogAnswer((work + "/talk.wav").c_str());
    Choose("GET", "Audio file");
    ASSERT_EQ(SoundLoaded, 1);
    const int32_t headPoints = vertexCount;
    PhonemeTrack[0][1] = 45;
    PhonemeTrack[0][40] = 36;
    FrameRange.endFrame = 80;
    QueueDialogAnswer((folder + "/take").c_str());
    Choose("PUT", "Scene");
    ASSERT_STREQ(CurrentSceneFile(), (folder + "/take.scene").c_str());

    // Other work over it: another head (its poses all the neutral), another
    // sound, no keys.
    GetModel(TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo");
    std::ofstream(folder + "/ten.wav", std::ios::binary) << WavBytes({1, 1, 8000, 8}, 80000);
    QueueDialogAnswer((folder + "/ten.wav").c_str());
    Choose("GET", "Audio file");
    Choose("EDIT", "clear phonemes");
    Drain();
    const std::vector<uint8_t> ballPose = Thumbnail(45);
    ASSERT_FALSE(ballPose.empty());
    const int ballWave = WavePixels();

    QueueDialogAnswer((folder + "/take.scene").c_str());
    Choose("GET", "Scene");
    Drain();
    EXPECT_EQ(vertexCount, headPoints);
    EXPECT_EQ(std::string(modelPath), work + "/head.lwo");
    EXPECT_EQ(std::string(posePath), work + "/head.0001.lwo");
    EXPECT_EQ(std::string(soundPath), work + "/talk.wav");
    EXPECT_EQ(PhonemeTrack[0][1], 45);
    EXPECT_EQ(PhonemeTrack[0][40], 36);
    EXPECT_EQ(FrameRange.endFrame, 80);
    EXPECT_NE(Thumbnail(45), ballPose) << "the thumbnails show the head's own poses";
    EXPECT_NE(WavePixels(), ballWave) << "the strip shows the scene's sound";
    EXPECT_GT(WavePixels(), 0);
    EXPECT_NE(std::string(statusText).find("loaded head.lwo, 50 poses, talk.wav"), std::string::npos) << statusText;

    // The view shows the keyed frame now, as it does after stepping away and back.
    EXPECT_FALSE(DisplayIsNeutral()) << "frame 1 opens the mouth";
    const std::vector<Rgb> opened = ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
    Tap(UsbRight);
    Tap(UsbLeft);
    EXPECT_EQ(FrameRange.currentFrame, 1);
    EXPECT_TRUE(opened == ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1));

    // The head the scene showed is no work of the user's: the first edit is
    // the only step to undo.
    OpenKeyStep("key");
    PhonemeTrack[0][5] = 33;
    CloseKeyStep();
    EXPECT_EQ(EditStepCount(), 1);
}

TEST_F(Reopen, FilesThatMovedAreNamedAndTheRestIsLoaded)
{
    // The scene lies beside its files and names them from there: moving the
    // whole folder keeps it whole. Here the sound and the poses went away.
    std::filesystem::rename(work, folder + "/moved");
    work = folder + "/moved";
    std::filesystem::create_directory(folder + "/elsewhere");
    for (int p = 1; p <= 50; p++) {
        char name[32];
        snprintf(name, sizeof name, "/head.%04d.lwo", p);
        std::filesystem::rename(work + name, folder + "/elsewhere" + name);
    }
    std::filesystem::remove(work + "/talk.wav");

    QueueDialogAnswer((work + "/talk.scene").c_str());
    Choose("GET", "Scene");
    EXPECT_GT(vertexCount, 1000) << "the head was found";
    EXPECT_EQ(std::string(modelPath), work + "/head.lwo");
    EXPECT_EQ(SoundLoaded, 0);
    EXPECT_EQ(PhonemeTrack[0][2], 34) << "the keys are read all the same";
    const std::string status = statusText;
    EXPECT_NE(status.find("Read talk.scene: frames 1 to 103"), std::string::npos) << status;
    EXPECT_NE(status.find("can't find the poses " + work + "/head.0001.lwo"), std::string::npos) << status;
    EXPECT_NE(status.find("can't find the sound " + work + "/talk.wav"), std::string::npos) << status;
}

// `tavrin FILE.scene` opens the window on the scene; the reader's range goes
// to the window program's standard output, what could not be found to its
// standard error with the full names.
TEST(ReopenProgram, TavrinWithASceneOpensTheWindowOnIt)
{
    char name[] = "/tmp/tavrin-reopen-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name;
    char why[ReasonSize];
    ASSERT_TRUE(WriteDemoFiles((dir + "/work").c_str(), DemoIntoUserFolder, why, sizeof why)) << why;
    std::filesystem::remove(dir + "/work/talk.wav");
    TavrinOptions options;
    options.folder = dir;
    options.environment = {"XDG_CACHE_HOME=" + dir + "/cache", "SDL_AUDIODRIVER=dummy"};
    TavrinProcess program = StartTavrin({"work/talk.scene"}, options);
    ASSERT_TRUE(program.Started()) << program.StartError();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (program.Running() && !ProgramWindowShown(program.Pid()) && std::chrono::steady_clock::now() < giveUp)
        usleep(20 * 1000);
    ASSERT_TRUE(ProgramWindowShown(program.Pid())) << program.Wait().err;
    program.Kill(SIGTERM);
    const TavrinResult run = program.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "start=1\nend=103\n");
    EXPECT_NE(run.err.find("work/talk.scene: can't find the sound work/talk.wav"), std::string::npos) << run.err;
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A file dropped on the window opens by its kind.
TEST_F(Reopen, DroppedFilesOpenByTheirKind)
{
    auto drop = [](const std::string& path) {
        PlatformPushDrop(path.c_str());
        Drain();
    };
    drop(work + "/head.lwo");
    EXPECT_EQ(std::string(modelPath), work + "/head.lwo");
    const int32_t points = vertexCount;
    EXPECT_GT(points, 1000);
    drop(work + "/head.0007.lwo");
    EXPECT_EQ(std::string(posePath), work + "/head.0007.lwo") << "a numbered file is the pose set";
    EXPECT_EQ(std::string(modelPath), work + "/head.lwo");
    drop(work + "/talk.wav");
    EXPECT_EQ(SoundLoaded, 1);
    EXPECT_EQ(std::string(soundPath), work + "/talk.wav");
    drop(TAVRIN_TEST_FIXTURES "/breakdown/talk.tsv");
    EXPECT_NE(std::string(statusText).find("8 keys from talk.tsv on track 1"), std::string::npos) << statusText;
    drop(work + "/talk.scene");
    EXPECT_STREQ(CurrentSceneFile(), (work + "/talk.scene").c_str());
    EXPECT_EQ(PhonemeTrack[0][2], 34);
    EXPECT_EQ(QueuedDialogAnswers(), 0);

    drop(folder + "/notes.txt");
    EXPECT_STREQ(statusText, "Can't open notes.txt: drop a .scene, .wav, .lwo, .tsv, .json or .dat file");
    EXPECT_EQ(vertexCount, points);
}

}  // namespace
