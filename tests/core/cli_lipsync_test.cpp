// tavrin lipsync as a user runs it: a spoken line onto a scene's track, its
// breakdown files read back by import-breakdown, bad input that writes
// nothing, and a folder of lines run with GNU parallel.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/base/reasons.h"
#include "core/spoken_line.h"
#include "run_tavrin.h"
#include "core/scene/scene_file.h"

namespace fs = std::filesystem;

namespace {

// Spoken into line.wav by Speak in SetUp; line.txt holds the same words split over two lines.
const char* const kLine = "Bob bought a map. Maybe Pam can come!";
const std::string kWav = TAVRIN_SHARED_FIXTURES "/wav/";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The frames that carry a key on track (1 or 2) of a scene file.
std::set<int32_t> KeyFrames(const std::string& path, int track)
{
    std::set<int32_t> frames;
    std::unique_ptr<Scene> scene(new Scene);
    SceneFromProgram(*scene);
    // The reason text that ReadScene fills on failure is not used; a failure only shows as an
    // empty set.
    char why[ReasonSize];
    if (!ReadScene(path.c_str(), *scene, why, sizeof why)) return frames;
    SceneIntoProgram(*scene);
    for (int32_t f = 1; f <= LastKeyFrame; f++)
        if (PhonemeTrack[track - 1][f] != NoKey) frames.insert(f);
    return frames;
}

class LipsyncCommand : public ::testing::Test {
protected:
    std::string dir;
    TavrinOptions options;
    void SetUp() override
    {
#ifndef TAVRIN_HAVE_WINDOW_PROGRAM
        // A skip in SetUp stops the test body, yet TearDown still runs with dir empty, hence the
        // check there.
        GTEST_SKIP() << "lipsync runs in the window program, which this build leaves out";
#endif
        char pattern[] = "/tmp/tavrin-lipsync-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        options.folder = dir;
        // Points the config folder into the temporary folder, so only files the test creates there
        // can be read as configuration.
        options.environment = {"XDG_CONFIG_HOME=" + dir + "/config"};
        ASSERT_TRUE(WriteSpokenWav(dir + "/line.wav", Speak(kLine)));
        std::ofstream(dir + "/line.txt") << "Bob bought a map.\nMaybe Pam can come!\n";
        std::ofstream(dir + "/in.scene") << "p 3 33\np2 5 44\nrange 1 30\nspeed film\n";
    }
    void TearDown() override
    {
        if (!dir.empty()) fs::remove_all(dir);
    }
};

}  // namespace

TEST_F(LipsyncCommand, TheOutputsReadBackAsBreakdownsAndAsAScene)
{
    SetPoseLabels();
    const TavrinResult r = RunTavrin({"lipsync", "line.wav", "--text-file", "line.txt", "--scene", "in.scene", "--track",
                                      "2", "--out", "out.scene", "--tsv", "out.tsv", "--json", "out.json"},
                                     options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // At the scene's 24 frames/s; the scene's range grows to the sound's end.
    EXPECT_NE(r.out.find(" keys from line.wav on track 2, frames 1 to "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(", aligned to the text\n"), std::string::npos) << r.out;
    // The range grows past the scene's 30 frames, and the notice goes to stderr, not stdout.
    EXPECT_NE(r.err.find("the end frame goes from 30 to "), std::string::npos) << r.err;

    const std::set<int32_t> keyed = KeyFrames(dir + "/out.scene", 2);
    ASSERT_GT(keyed.size(), 10u);
    EXPECT_EQ(PhonemeTrack[0][3], 33);   // track 1 as the scene had it
    int closed = 0;
    // A bool adds 0 or 1. kLine has eight B, M and P sounds, and at least five keyed frames on
    // track 2 must hold pose 43 or 47.
    for (int32_t f : keyed) closed += PhonemeTrack[1][f] == 43 || PhonemeTrack[1][f] == 47;
    EXPECT_GE(closed, 5);   // B, B, M, M, B, P, M, M: some share a frame

    // Other tools' form of the same keys: every cue lands on a keyed frame.
    for (const char* file : {"out.tsv", "out.json"}) {
        SCOPED_TRACE(file);
        // Each exported breakdown is read back onto track 1 of the original scene, so its keys can
        // be compared with the lipsync keys on track 2.
        const TavrinResult in = RunTavrin({"import-breakdown", file, "--scene", "in.scene", "--out", "back.scene"}, options);
        ASSERT_EQ(in.exitCode, 0) << in.err;
        const std::set<int32_t> back = KeyFrames(dir + "/back.scene", 1);
        ASSERT_GT(back.size(), 5u);
        for (int32_t f : back) {
            // Only frames up to the last lipsync key are compared; later ones are skipped.
            if (f > *keyed.rbegin()) continue;
            EXPECT_TRUE(keyed.count(f)) << "frame " << f;
        }
    }
    EXPECT_NE(ReadAll(dir + "/out.json").find("\"soundFile\": \"line.wav\""), std::string::npos);
}

TEST_F(LipsyncCommand, EveryWavThePlayerTakesAndProgressForALongOne)
{
    // IMA ADPCM, 12 seconds: decoded as the window decodes it, with a line
    // of progress every tenth.
    const TavrinResult r =
        RunTavrin({"lipsync", kWav + "speech_mono_22k_imaadpcm.wav", "--out", "out.scene", "--tsv", "out.tsv"}, options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // No --text or --text-file is given, so the summary says the speech was recognized without
    // text.
    EXPECT_NE(r.out.find("recognized without text"), std::string::npos) << r.out;
    // The percentage lines go to stderr, which keeps stdout for the summary.
    EXPECT_NE(r.err.find("tavrin: speech_mono_22k_imaadpcm.wav: 50%\n"), std::string::npos) << r.err;
    EXPECT_GT(ReadAll(dir + "/out.tsv").size(), 100u);
}

TEST_F(LipsyncCommand, BadInputWritesNothing)
{
    std::ofstream(dir + "/notes.wav") << "these are notes, not sound\n";
    std::ofstream(dir + "/symbols.txt") << "?! -- ...\n";
    // Three seconds of silence at 16000 Hz, which is 48000 zero samples.
    std::vector<int16_t> zeros(16000 * 3, 0);
    SpokenLine silent;
    silent.rate = 16000;
    silent.samples = zeros;
    ASSERT_TRUE(WriteSpokenWav(dir + "/silent.wav", silent));
    const std::string sceneBefore = ReadAll(dir + "/in.scene");
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        int exitCode;
        std::string said;
    };
    const std::vector<std::string> none;
    // Every case runs as "lipsync --out out.scene" followed by its arguments, and said is matched
    // as a substring of stderr. The model case points TAVRIN_SPEECH_MODEL at a folder that is not
    // there. "--tsv out.scene" names the same file as --out, and the exit 2 cases are option
    // conflicts.
    const Case cases[] = {
        {{"notes.wav"}, none, 1, "tavrin: Can't play notes.wav: "},
        {{kWav + "tone_50ms_8k_u8.wav"}, none, 1, "too short for two frames"},
        {{"silent.wav"}, none, 1, "tavrin: silent.wav: no speech found"},
        {{"line.wav", "--text-file", "symbols.txt"}, none, 1, "tavrin: line.wav: the text has no usable word"},
        {{"line.wav"}, {"TAVRIN_SPEECH_MODEL=" + dir + "/no-model"}, 1, "install the Debian package pocketsphinx-en-us"},
        {{"line.wav", "--scene", "in.scene", "--tsv", "./in.scene"}, none, 1,
         "tavrin: Can't save over ./in.scene: it is the input in.scene\n"},
        {{"line.wav", "--tsv", "out.scene"}, none, 1, "tavrin: Can't save out.scene twice: "},
        {{"line.wav", "--text", "a", "--text-file", "line.txt"}, none, 2, "--text and --text-file"},
        {{"line.wav", "--track", "3"}, none, 2, "--track is 1 or 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        std::vector<std::string> args = {"lipsync", "--out", "out.scene"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A copy per case, so one case's environment entries don't carry into the next.
        TavrinOptions o = options;
        o.environment.insert(o.environment.end(), c.environment.begin(), c.environment.end());
        const TavrinResult r = RunTavrin(args, o);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        // Every case fails before out.scene is written, and none of them prints a summary.
        EXPECT_FALSE(fs::exists(dir + "/out.scene"));
    }
    EXPECT_EQ(ReadAll(dir + "/in.scene"), sceneBefore);
}

TEST_F(LipsyncCommand, AFolderOfLinesRunsWithGnuParallel)
{
    const char* lines[] = {"Please pass me the map.", "My mother made a meal.", "Bring the bucket back."};
    for (int i = 0; i < 3; i++) {
        // Each line gets a .wav and a .txt with the same stem, which the command below pairs
        // through {.}.
        const std::string stem = dir + "/lines/line" + std::to_string(i + 1);
        fs::create_directories(dir + "/lines");
        ASSERT_TRUE(WriteSpokenWav(stem + ".wav", Speak(lines[i])));
        std::ofstream(stem + ".txt") << lines[i] << "\n";
    }
    // The README's command, with this build's program.
    const std::string command = "cd '" + dir + "' && ls lines/*.wav | parallel " TAVRIN_BINARY
                                " lipsync {} --text-file {.}.txt --out {.}.scene --tsv {.}.tsv > run.log 2>&1";
    // Since parallel ends the pipeline, system returns 0 only when every job succeeded.
    ASSERT_EQ(system(command.c_str()), 0) << ReadAll(dir + "/run.log");
    const std::string log = ReadAll(dir + "/run.log");
    for (int i = 1; i <= 3; i++) {
        const std::string stem = dir + "/lines/line" + std::to_string(i);
        EXPECT_NE(log.find("from lines/line" + std::to_string(i) + ".wav on track 1"), std::string::npos) << log;
        EXPECT_GT(KeyFrames(stem + ".scene", 1).size(), 5u);
        EXPECT_GT(ReadAll(stem + ".tsv").size(), 20u);
    }
    // No job may print "does not fit".
    EXPECT_EQ(log.find("does not fit"), std::string::npos) << log;
}
