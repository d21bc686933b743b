// The scene file: the writer's exact text, the reader's rules, a round trip,
// and a failed write that leaves the old file alone.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "core/base/reasons.h"
#include "core/scene/scene_file.h"

namespace {

std::string TempDir()
{
    char dir[] = "/tmp/tavrin-scene-XXXXXX";
    return mkdtemp(dir) ? dir : "/tmp";
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The scene reader and writer on the running program, as GET and PUT "Scene" use them.
int32_t ReadText(const std::string& text)
{
    std::unique_ptr<Scene> scene(new Scene);
    SceneFromProgram(*scene);
    const int32_t records = ReadSceneText(text.data(), text.size(), *scene);
    SceneIntoProgram(*scene);
    return records;
}

std::string FormatProgramScene()
{
    std::unique_ptr<Scene> scene(new Scene);
    SceneForWriting(*scene);
    return FormatScene(*scene);
}

int WriteProgramScene(const std::string& name)
{
    std::unique_ptr<Scene> scene(new Scene);
    SceneForWriting(*scene);
    return WriteScene(name.c_str(), *scene);
}

bool ReadProgramScene(const std::string& name, std::string* why = nullptr, std::string* rangeNotes = nullptr)
{
    std::unique_ptr<Scene> scene(new Scene);
    SceneFromProgram(*scene);
    char reason[ReasonSize];
    if (!ReadScene(name.c_str(), *scene, reason, sizeof reason, rangeNotes)) {
        if (why) *why = reason;
        return false;
    }
    SceneIntoProgram(*scene);
    return true;
}

}  // namespace

class SceneTest : public AnimTest {};

TEST_F(SceneTest, EmptySceneOfThirtyFramesIsWrittenExactly)
{
    FrameRange.endFrame = 30;
    snprintf(templatePath, sizeof templatePath, "/tmp/t.lwo");
    std::string expected;
    for (int f = 1; f <= 30; f++) expected += "p " + std::to_string(f) + " -1\t\t \r\n";
    expected += "#chan <chan> <frame> <datax> <datay> <link0> <link1> <link2> <link3> <link4>\r\n\r\n";
    expected += "#g <perf_group#> <perf_group names>\r\n";
    for (int c = 0; c < 8; c++) expected += "g " + std::to_string(c) + " group" + std::to_string(c) + "\r\n";
    expected += "range 1 30\r\nmodelname /tmp/t.lwo\r\ntargetname \r\nspeed video\r\n\r\n\r\n";
    EXPECT_EQ(FormatProgramScene(), expected);
    EXPECT_EQ(FrameLimit, 30);
}

TEST_F(SceneTest, KeysChannelsAndTheLastFrameWritten)
{
    FrameRange.endFrame = 40;
    PhonemeTrack[0][12] = 35;
    PhonemeTrack[1][3] = 43;
    PerformanceChannel& ch = PerformanceChannels[2];
    ch.enabled = 1;
    GroupPoses(3, ch.links);
    ch.x[5] = 0.25f;
    ch.y[5] = -1;
    FrameRate = 24.0f;
    std::string text = FormatProgramScene();
    EXPECT_NE(text.find("\r\np 12 35\t\t OO/W\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\np2 3 43\t\t MM\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\np2 40 -1\t\t \r\n#chan"), std::string::npos);
    EXPECT_NE(text.find("\r\nchan 2 5 0.250000 -1.000000 9 10 11 12\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nchan 2 40 0.000000 0.000000 9 10 11 12\r\n#g"), std::string::npos);
    EXPECT_NE(text.find("\r\nspeed film\r\n"), std::string::npos);

    // With a sound loaded the writer keeps FrameLimit: 10000 at start, so
    // frame 10000 (51 after a clear) is written with an empty label.
    SoundLoaded = 1;
    FrameLimit = 10000;
    text = FormatProgramScene();
    EXPECT_NE(text.find("\r\np 10000 51\t\t \r\np2 1 -1"), std::string::npos);
    EXPECT_EQ(FrameLimit, 10000);
    // A write without sound lowers it for later sound playback and writes.
    SoundLoaded = 0;
    FormatProgramScene();
    SoundLoaded = 1;
    text = FormatProgramScene();
    EXPECT_NE(text.find("\r\np 40 -1\t\t \r\np2 1"), std::string::npos);
}

TEST_F(SceneTest, RoundTripRestoresTracksChannelsNamesRangeAndRate)
{
    const std::string dir = TempDir();
    const std::string name = dir + "/talk.scene";
    FrameRange.startFrame = 3;
    FrameRange.endFrame = 150;
    FrameRate = 25.0f;
    for (int f = 5; f < 150; f += 11) PhonemeTrack[0][f] = 33 + f % 18;
    for (int f = 2; f < 150; f += 29) PhonemeTrack[1][f] = 1 + f % 50;
    PhonemeTrack[0][200] = 40;   // beyond N: comes back without a key
    for (int c : {0, 6}) {
        PerformanceChannel& ch = PerformanceChannels[c];
        ch.enabled = 1;
        GroupPoses(c + 1, ch.links);
        for (int f = 1; f <= 150; f++) ch.x[f] = f / 150.0f, ch.y[f] = -f / 300.0f;
    }
    snprintf(GroupNames[6], GroupNameSize, "brows");
    ASSERT_EQ(WriteProgramScene(name), 0);

    int32_t saved[2][TrackFrameCount];
    memcpy(saved, PhonemeTrack, sizeof saved);
    ResetAnimation();
    PerformanceChannels[3].enabled = 1;   // not named by the file: stays
    PerformanceChannels[0].x[151] = 0.5f; // a frame the file does not mention: stays
    std::string rangeNotes;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(ReadProgramScene(name, nullptr, &rangeNotes));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the reader prints nothing itself";
    EXPECT_EQ(rangeNotes, "start=3\nend=150\n");

    for (int t = 0; t < 2; t++)
        for (int f = 1; f <= 9999; f++) ASSERT_EQ(PhonemeTrack[t][f], f <= 150 ? saved[t][f] : -1) << t << " " << f;
    for (int c : {0, 6}) {
        const PerformanceChannel& ch = PerformanceChannels[c];
        EXPECT_EQ(ch.enabled, 1);
        EXPECT_EQ(ch.links[0], 4 * c + 1);
        EXPECT_EQ(ch.links[3], 4 * c + 4);
        for (int f = 1; f <= 150; f++) ASSERT_NEAR(ch.x[f], f / 150.0f, 1e-6);
    }
    EXPECT_EQ(PerformanceChannels[0].x[151], 0.5f);
    EXPECT_EQ(PerformanceChannels[3].enabled, 1);
    EXPECT_EQ(PerformanceChannels[5].enabled, 0);
    EXPECT_STREQ(GroupNames[6], "brows");
    EXPECT_STREQ(GroupNames[5], "group5");
    EXPECT_EQ(FrameRange.startFrame, 3);
    EXPECT_EQ(FrameRange.endFrame, 150);
    EXPECT_EQ(FrameRate, 25.0f);
    EXPECT_EQ(SpeedPal, 1);
    EXPECT_EQ(SpeedNtsc, 0);
    remove(name.c_str());
    rmdir(dir.c_str());
}

TEST_F(SceneTest, ReaderTakesWhatItCanAndSkipsWhatBreaksALimit)
{
    PhonemeTrack[0][500] = 40;   // cleared by any read
    PerformanceChannels[1].x[10000] = 0.75f;
    ReadText(
        "p 12 35\n"                  // no label column
        "p 13 36\t\t OH\r\n"         // CR LF
        "p2 14 43\t\t MM\n"
        "p 10000 33\n"               // frame out of range
        "p 15 52\n"                  // value out of range
        "p 16 0\n"
        "p 17\n"                     // a token missing
        "p 0 51\n"                   // frame 0 is a frame of the track
        "g 3 my mouth\r\n"
        "g 8 nine\n"
        "chan 1 10000 0.5 0.5 5 6 7 8\n"   // valid channel, frame out of range: enabled only
        "chan 2 5 0.5 0.5 9 10 0 12\n"     // a link out of range
        "chan 8 5 0.5 0.5 9 10 11 12\n"
        "chan 4 5 nan 0.5 17 18 19 20\n"
        "chan 5 5 0.5 0.5 21 22 23\n"
        "range 9999 12000\n"
        "speed video\n"
        "modelname x.lwo\n"
        "# comment\n\n");
    EXPECT_EQ(PhonemeTrack[0][12], 35);
    EXPECT_EQ(PhonemeTrack[0][13], 36);
    EXPECT_EQ(PhonemeTrack[1][14], 43);
    EXPECT_EQ(PhonemeTrack[0][500], -1);
    EXPECT_EQ(PhonemeTrack[0][10000], 51);
    for (int f : {15, 16, 17}) EXPECT_EQ(PhonemeTrack[0][f], -1) << f;
    EXPECT_EQ(PhonemeTrack[0][0], 51);
    EXPECT_STREQ(GroupNames[3], "my");
    EXPECT_EQ(PerformanceChannels[1].enabled, 1);
    EXPECT_EQ(PerformanceChannels[1].x[10000], 0.75f);
    EXPECT_EQ(PerformanceChannels[1].links[0], 0);
    for (int c : {2, 4, 5}) EXPECT_EQ(PerformanceChannels[c].enabled, 0) << c;
    EXPECT_EQ(FrameRange.startFrame, 9997);
    EXPECT_EQ(FrameRange.endFrame, 9998);
    EXPECT_EQ(FrameRate, 30.0f);
    EXPECT_EQ(SpeedNtsc, 1);

    // The end may pass the sound's length (those frames play in silence);
    // numbers below the transport's own limits are raised to them.
    SoundLoaded = 1;
    SoundFrameCount = 299;
    ReadText("range 1 500\n");
    EXPECT_EQ(FrameRange.endFrame, 500);
    ReadText("range -4 0\nspeed zzz\n");
    EXPECT_EQ(FrameRange.startFrame, 1);
    EXPECT_EQ(FrameRange.endFrame, 2);
    EXPECT_EQ(FrameRate, 30.0f);
}

TEST_F(SceneTest, EveryLineEndIsALineEnd)
{
    // LF, CR LF and a lone CR read the same four records.
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
        ResetAnimation();
        const std::string e = end;
        EXPECT_EQ(ReadText("p 1 35" + e + "p 2 36" + e + "range 5 20" + e + "speed film" + e), 4);
        EXPECT_EQ(PhonemeTrack[0][1], 35);
        EXPECT_EQ(PhonemeTrack[0][2], 36);
        EXPECT_EQ(FrameRange.startFrame, 5);
        EXPECT_EQ(FrameRange.endFrame, 20);
        EXPECT_EQ(FrameRate, 24.0f);
    }
    // Text with no record in it is no scene.
    EXPECT_EQ(ReadText("hello\nworld\n\x01\x02pose 3\n"), 0);
}

TEST_F(SceneTest, ALongLineGoesOnAsTheNextLine)
{
    // 254 characters are taken at a time; the rest is read as a line of its own.
    std::string line = "#" + std::string(253, 'x') + "p 21 44\n";
    ReadText(line);
    EXPECT_EQ(PhonemeTrack[0][21], 44);
}

TEST_F(SceneTest, AFailedWriteSaysWhyAndKeepsTheOldFile)
{
    const std::string dir = TempDir();
    const std::string name = dir + "/talk.scene";
    { std::ofstream(name, std::ios::binary) << "old scene"; }

    // No such folder.
    EXPECT_EQ(WriteProgramScene(dir + "/missing/talk.scene"), ENOENT);

    if (geteuid() != 0) {
        chmod(dir.c_str(), 0500);
        EXPECT_EQ(WriteProgramScene(name), EACCES);
        chmod(dir.c_str(), 0700);
        EXPECT_EQ(ReadAll(name), "old scene");
        chmod(name.c_str(), 0400);
        EXPECT_EQ(WriteProgramScene(name), EACCES);
        EXPECT_EQ(ReadAll(name), "old scene");
        chmod(name.c_str(), 0600);
    }
    EXPECT_EQ(WriteProgramScene(name), 0);
    EXPECT_EQ(ReadAll(name).substr(0, 11), "p 1 -1\t\t \r\n");

    std::string why;
    EXPECT_FALSE(ReadProgramScene(dir + "/none.scene", &why));
    EXPECT_EQ(why, "No such file or directory");
    remove(name.c_str());
    rmdir(dir.c_str());
}

// The user's own files: recorded from the scene's folder when they are in it,
// found from there again, and invisible to a reader that knows nothing of them.
TEST_F(SceneTest, TheUserFilesAreRecordedBesideTheSceneAndFoundFromIt)
{
    const std::string dir = TempDir();
    const std::string name = dir + "/talk.scene";
    snprintf(modelPath, sizeof modelPath, "%s/./head.lwo", dir.c_str());
    snprintf(posePath, sizeof posePath, "%s/poses/my head.0001.lwo", dir.c_str());
    snprintf(templatePath, sizeof templatePath, "/cache/tavrin/template.lwo");
    SoundLoaded = 1;
    SoundFrameCount = 58;
    FrameRange.endFrame = 58;
    snprintf(soundPath, sizeof soundPath, "%s/../elsewhere/talk.wav", dir.c_str());
    PhonemeTrack[0][3] = 40;
    ASSERT_EQ(WriteProgramScene(name), 0);
    const std::string text = ReadAll(name);
    EXPECT_NE(text.find("\r\nmodelname /cache/tavrin/template.lwo\r\ntargetname " + dir +
                        "/poses/my head.0001.lwo\r\nmodelfile head.lwo\r\ntargetfile poses/my head.0001.lwo\r\n"
                        "audiofile " + dir + "/../elsewhere/talk.wav\r\nspeed video\r\n"),
              std::string::npos)
        << text.substr(text.find("range"));

    std::unique_ptr<Scene> scene(new Scene);
    SceneFromProgram(*scene);
    char why[ReasonSize];
    ASSERT_TRUE(ReadScene(name.c_str(), *scene, why, sizeof why)) << why;
    EXPECT_EQ(std::string(scene->modelFile), dir + "/head.lwo");
    EXPECT_EQ(std::string(scene->poseFile), dir + "/poses/my head.0001.lwo");
    EXPECT_EQ(std::string(scene->soundFile), dir + "/../elsewhere/talk.wav");
    EXPECT_EQ(scene->tracks[0][3], 40);

    // A scene that names no files names none, whatever was loaded before.
    ReadText("p 1 35\n");
    scene.reset(new Scene);
    SceneFromProgram(*scene);
    EXPECT_EQ(ReadSceneText("p 1 35\n", 7, *scene), 1);
    EXPECT_STREQ(scene->modelFile, "");
    EXPECT_STREQ(scene->soundFile, "");

    // The other records are told by their first letter, which m, t and a
    // are not: a file line never reads as one of them, even when its name
    // holds what looks like one.
    const std::string records = "modelfile p 7 40\ntargetfile c 1 2\naudiofile range 5 6\n";
    EXPECT_EQ(ReadText("p 1 35\n" + records), 4);
    EXPECT_EQ(PhonemeTrack[0][7], -1);
    EXPECT_EQ(FrameRange.startFrame, 1);
    remove(name.c_str());
    rmdir(dir.c_str());
}

TEST_F(SceneTest, AFileLineLongerThanALineReaderTakesIsNotWritten)
{
    // 254 characters is all a line reader takes at once; the rest of a longer
    // line would be read as a record of its own.
    const std::string dir = "/" + std::string(240, 'd');
    snprintf(modelPath, sizeof modelPath, "%s/head.lwo", dir.c_str());                  // 263 characters
    snprintf(posePath, sizeof posePath, "%s/poses/head.0001.lwo", dir.substr(0, 200).c_str());   // fits
    std::unique_ptr<Scene> scene(new Scene);
    SceneForWriting(*scene);
    const std::string text = FormatScene(*scene, "/work");
    EXPECT_EQ(text.find("modelfile"), std::string::npos);
    EXPECT_NE(text.find("\r\ntargetfile " + dir.substr(0, 200) + "/poses/head.0001.lwo\r\n"), std::string::npos);
    size_t longest = 0;
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        longest = std::max(longest, end + 1 - at);
    EXPECT_LE(longest, 254u);
    char skipped[100];
    SceneFilesNotRecorded(*scene, "/work/talk.scene", skipped, sizeof skipped);
    EXPECT_STREQ(skipped, "the model");
    // Written inside the model's folder, its name is short enough.
    SceneFilesNotRecorded(*scene, (dir + "/talk.scene").c_str(), skipped, sizeof skipped);
    EXPECT_STREQ(skipped, "");

    // A longer line written by hand is still read whole.
    scene.reset(new Scene);
    SceneFromProgram(*scene);
    const std::string line = "audiofile " + dir + "/a b.wav\r\n";
    EXPECT_EQ(ReadSceneText(line.data(), line.size(), *scene), 1);
    EXPECT_EQ(std::string(scene->soundFile), dir + "/a b.wav");
    EXPECT_EQ(scene->tracks[0][1], -1);
}

// The writer and the reader convert the numbers of the track and channel
// lines themselves, for speed: they must give exactly what printf's "%f"
// writes and strtof reads.
TEST_F(SceneTest, ChannelNumbersAreWrittenAsPrintfAndReadAsStrtof)
{
    std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.25f, 1e-9f, -1e-9f, 0.0078125f, -0.0078125f,
                                 0.5e-6f, 1.5e-6f, 2.5e-6f, 9.9999995e-1f, 16.777216f, 123456.789f, 3e9f,
                                 1e10f, -2.5e15f, 3.4e38f, -3.4e38f, 1.17549435e-38f};
    for (int k = 1; k < 256; k += 2) values.push_back(k / 128.0f);   // halfway between two decimals
    uint32_t seed = 12345;
    while (values.size() < 2 * 9999) {
        seed = seed * 1664525u + 1013904223u;
        float v;
        uint32_t bits = seed;
        memcpy(&v, &bits, 4);
        if (!std::isfinite(v)) continue;
        // Mostly pad positions, and numbers of every size.
        values.push_back(values.size() % 3 ? std::fmod(v, 1.0f) : v);
    }
    PerformanceChannel& ch = PerformanceChannels[0];
    ch.enabled = 1;
    GroupPoses(1, ch.links);
    for (int f = 1; f <= 9999; f++) {
        ch.x[f] = values[2 * (size_t)(f - 1)];
        ch.y[f] = values[2 * (size_t)(f - 1) + 1];
    }
    FrameRange.endFrame = 9999;
    const std::string text = FormatProgramScene();
    size_t at = text.find("\r\nchan 0 1 ") + 2;
    for (int f = 1; f <= 9999; f++) {
        char expected[200];
        snprintf(expected, sizeof expected, "chan 0 %d %f %f 1 2 3 4\r\n", f, ch.x[f], ch.y[f]);
        ASSERT_EQ(text.compare(at, strlen(expected), expected), 0)
            << "frame " << f << ": " << text.substr(at, strlen(expected)) << " is not " << expected;
        at += strlen(expected);
    }

    // Read back: the same floats as strtof gives for the same text, bit for
    // bit, and as strtof gives for the forms a hand-written file may hold.
    std::string lines;
    std::vector<std::string> numbers = {"0.5", "-0.000000", "000.125000", "5.", ".5", "-.25", "1e3", "1.5E-2",
                                        "0x1p3", "16.777215", "16.777217", "123456789.123", "0.1234567891",
                                        "0.00000000001", "7abc", "99999999999999999999", "-3"};
    for (int f = 1; f <= 9999; f++) {
        char x[64];
        snprintf(x, sizeof x, "%f", values[(size_t)f * 2 - 1]);
        numbers.push_back(x);
    }
    for (size_t i = 0; i < numbers.size() && i < 9999; i++)
        lines += "chan 1 " + std::to_string(i + 1) + " " + numbers[i] + " 0 5 6 7 8\n";
    ReadText(lines);
    for (size_t i = 0; i < numbers.size() && i < 9999; i++) {
        const float expected = strtof(numbers[i].c_str(), nullptr);
        const float read = PerformanceChannels[1].x[i + 1];
        ASSERT_EQ(memcmp(&read, &expected, 4), 0) << numbers[i] << " read as " << read << ", strtof " << expected;
    }
}
