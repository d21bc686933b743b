// Lip-sync breakdowns onto a phoneme track: the keys each format gives, the
// faults that change nothing, the user's mouth-shape file, and a scene that
// keeps what was imported.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "anim_fixture.h"
#include "core/base/reasons.h"
#include "core/formats/breakdown.h"
#include "core/time/sound.h"
#include "core/scene/scene_file.h"

namespace {

const std::string kFixtures = TAVRIN_TEST_FIXTURES "/breakdown/";

using Keys = std::vector<std::pair<int32_t, int32_t>>;   // (frame, pose)

Keys KeysOf(const Breakdown& b)
{
    Keys keys;
    for (const BreakdownKey& k : b.keys) keys.push_back({k.frame, k.pose});
    return keys;
}

Keys TrackKeys(int track)
{
    Keys keys;
    for (int32_t f = 1; f <= LastKeyFrame; f++)
        if (PhonemeTrack[track - 1][f] != NoKey) keys.push_back({f, PhonemeTrack[track - 1][f]});
    return keys;
}

class BreakdownTest : public AnimTest {
protected:
    std::string dir;
    void SetUp() override
    {
        AnimTest::SetUp();
        char pattern[] = "/tmp/tavrin-breakdown-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

}  // namespace

TEST_F(BreakdownTest, EachFormatGivesItsKeys)
{
    struct Case {
        const char* file;
        float rate;
        BreakdownFormat format;
        Keys keys;
    };
    const Case cases[] = {
        // BOM, CR LF and a blank line; 0.00 goes to frame 1, 0.55 s is 16.5
        // frames and rounds up; 1.00 A and 1.01 D share frame 30, D wins.
        {"talk.tsv", 30, BreakdownTsv,
         {{1, 51}, {8, 40}, {12, 48}, {17, 40}, {19, 35}, {25, 51}, {30, 45}, {36, 51}}},
        // The same cues at film speed.
        {"talk.tsv", 24, BreakdownTsv,
         {{1, 51}, {6, 40}, {10, 48}, {13, 40}, {15, 35}, {20, 51}, {24, 45}, {29, 51}}},
        // Lower-case "a"; the gap after 0.50 and the last cue's end close the mouth.
        {"talk.json", 30, BreakdownJson, {{1, 51}, {6, 45}, {12, 43}, {15, 51}, {21, 36}, {27, 46}, {30, 51}}},
        // The hand-timing set: E is EE/YY there, WQ and U both OO/W.
        {"talk.dat", 30, BreakdownSwitchData,
         {{1, 51}, {4, 47}, {7, 33}, {9, 37}, {12, 38}, {15, 35}, {18, 46}, {20, 49}, {22, 36}, {25, 35}, {28, 51}}},
        // Only aligner names: E is OH; frame 0 goes to frame 1; the rate plays no part.
        {"aligner.dat", 25, BreakdownSwitchData, {{1, 51}, {3, 36}, {6, 49}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string((int)c.rate));
        Breakdown read;
        char why[ReasonSize] = "";
        ASSERT_TRUE(ReadBreakdown((kFixtures + c.file).c_str(), c.file, c.rate, nullptr, read, why, sizeof why))
            << why;
        EXPECT_EQ(read.format, c.format);
        EXPECT_EQ(KeysOf(read), c.keys);
    }
}

TEST_F(BreakdownTest, FramesFollowTheSoundClock)
{
    // A time the sound reaches at frame f (FrameToMs) reads back as frame f.
    for (float rate : {24.0f, 25.0f, 30.0f}) {
        FrameRate = rate;
        for (int32_t f = 1; f <= LastKeyFrame; f++)
            ASSERT_EQ(FrameOfSeconds(FrameToMs(f) / 1000.0, rate), f) << "frame " << f << " at " << rate;
    }
    EXPECT_EQ(FrameOfSeconds(0.016, 30), 1);     // 0.48 rounds to 0, which is frame 1
    EXPECT_EQ(FrameOfSeconds(333.3166, 30), LastKeyFrame);
    EXPECT_EQ(FrameOfSeconds(333.3167, 30), -1);  // 9999.501
}

TEST_F(BreakdownTest, ImportReplacesTheKeysOfItsSpanOnly)
{
    PhonemeTrack[0][1] = 33;     // before the span: stays
    PhonemeTrack[0][10] = 34;    // inside, on no imported frame: goes
    PhonemeTrack[0][12] = 34;    // inside, replaced
    PhonemeTrack[0][40] = 38;    // after: stays
    PhonemeTrack[1][20] = 39;    // the other track: stays
    const std::string path = Write("cues.tsv", "0.20\tA\n0.40\tC\n1.00\tX\n");
    Breakdown read;
    char why[ReasonSize] = "";
    ASSERT_TRUE(ImportBreakdown(path.c_str(), "cues.tsv", 1, nullptr, read, why, sizeof why)) << why;
    EXPECT_EQ(TrackKeys(1), (Keys{{1, 33}, {6, 43}, {12, 48}, {30, 51}, {40, 38}}));
    EXPECT_EQ(TrackKeys(2), (Keys{{20, 39}}));
    // The key lists were rebuilt: the rest key is a key like any other.
    ASSERT_EQ(PhonemeKeys[0].count, 7);
    EXPECT_EQ(PhonemeKeys[0].keys[4].frame, 30);
    EXPECT_EQ(PhonemeKeys[0].keys[4].pose, 51);
}

TEST_F(BreakdownTest, BadInputSaysWhereAndChangesNoKey)
{
    struct Case {
        const char* text;
        const char* said;
    };
    const std::string json = "{\n \"mouthCues\": [\n  {\"start\": 0.3, \"end\": 0.5, \"value\": \"X\"},\n";
    const std::string q = json + "  {\"start\": 0.5, \"end\": 0.6, \"value\": \"Q\"}\n ]\n}\n";
    const std::string order = json + "  {\"start\": 0.1, \"end\": 0.4, \"value\": \"A\"}\n ]\n}\n";
    const std::string backwards = json + "  {\"start\": 0.5, \"end\": 0.4, \"value\": \"A\"}\n ]\n}\n";
    const std::string syntax = json + "  {\"start\": 0.5 \"end\": 0.6, \"value\": \"A\"}\n ]\n}\n";
    const std::string noNumber = json + "  {\"start\": \"0.5\", \"end\": 0.6, \"value\": \"A\"}\n ]\n}\n";
    const Case cases[] = {
        {"0.00\tX\n0.50\tQ\n", "cues line 2: unknown mouth shape \"Q\""},
        {"0.50\tA\n\n0.20\tB\n", "cues line 3: time 0.20 comes before the time above it (0.50)"},
        {"-0.10\tA\n", "cues line 1: negative time -0.10"},
        {"0.0\tA\n400\tB\n", "cues line 2: time 400 is past the last frame 9999 at 30 frames/s"},
        {"0.0\tA\n0.x5\tB\n", "cues line 2: \"0.x5\" is not a time in seconds"},
        {"0.0\tA\n1e3\tB\n", "cues line 2: \"1e3\" is not a time in seconds"},
        {"0.0\tA\n0.5\n", "cues line 2: expected a time in seconds, a TAB and a mouth shape"},
        {q.c_str(), "cues line 4: unknown mouth shape \"Q\""},
        {order.c_str(), "cues line 4: cue 2 starts at 0.1, before the cue above it (0.3)"},
        {backwards.c_str(), "cues line 4: cue 2 ends at 0.4, before it starts (0.5)"},
        {noNumber.c_str(), "cues line 4: cue 2 needs a number \"start\""},
        {syntax.c_str(),
         "cues line 4: not valid JSON: syntax error while parsing object - unexpected string literal; expected '}'"},
        {"{\"metadata\": {}}", "cues: no \"mouthCues\" array in it"},
        // A cue that is no object is found on its own line, also at a line's end.
        {"{\"mouthCues\": [\n  {\"start\": 0.3, \"end\": 0.5, \"value\": \"X\"},\n  5\n,\n  7]}",
         "cues line 3: cue 2 is not an object"},
        // Of two "mouthCues", the later counts; so does the later of two fields.
        {"{\"mouthCues\": [{\"start\": 0.3, \"end\": 0.5, \"value\": \"X\"}], \"mouthCues\": 5}",
         "cues: no \"mouthCues\" array in it"},
        {"{\"mouthCues\": [\n{\"start\": 0.5, \"end\": 0.6, \"value\": \"A\", \"start\": {\"at\": [0.5]}}]}",
         "cues line 2: cue 1 needs a number \"start\""},
        {"{\"mouthCues\": [\n{\"start\": 1e999, \"end\": 2, \"value\": \"A\"}]}",
         "cues: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e999'"},
        {"{\"mouthCues\": []}", "cues: no mouth shapes in it"},
        {"MohoSwitch1\n1 rest\n5 MBP\n12000 AI\n", "cues line 4: frame 12000 is past the last frame 9999"},
        {"MohoSwitch1\n1 rest\n5 ZZ\n", "cues line 3: unknown mouth shape \"ZZ\""},
        {"MohoSwitch1\n-2 rest\n", "cues line 2: negative frame -2"},
        {"MohoSwitch1\n8 rest\n5 AI\n", "cues line 3: frame 5 comes before the frame above it (8)"},
        {"MohoSwitch1\n1 rest\nfive AI\n", "cues line 3: \"five\" is not a frame number"},
        {"MohoSwitch1\n", "cues: no mouth shapes in it"},
        {"", "cues: the file is empty"},
        {"\r\n  \n", "cues: the file is empty"},
        {"\n\nDear diary, today\n", "cues line 3: not a breakdown: expected an aligner's TSV (seconds, TAB, shape) "
                                   "or JSON, or a MohoSwitch1 file"},
        {"\x89PNG\r\n\x1a\n", "cues line 1: not a breakdown: expected an aligner's TSV (seconds, TAB, shape) or "
                             "JSON, or a MohoSwitch1 file"},
    };
    PhonemeTrack[0][1] = 33;
    PhonemeTrack[0][15] = 45;
    const Keys before = TrackKeys(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = Write("cues", c.text);
        Breakdown read;
        char why[ReasonSize] = "";
        EXPECT_FALSE(ImportBreakdown(path.c_str(), "cues", 1, nullptr, read, why, sizeof why));
        EXPECT_STREQ(why, c.said);
        EXPECT_TRUE(read.keys.empty());
        EXPECT_EQ(TrackKeys(1), before);
    }
    // Binary junk with a NUL, and a file that is not there.
    const std::string junk = Write("junk", std::string("0.0\tA\n\0\x01\x02", 9));
    Breakdown read;
    char why[ReasonSize] = "";
    EXPECT_FALSE(ImportBreakdown(junk.c_str(), "junk", 1, nullptr, read, why, sizeof why));
    EXPECT_STREQ(why, "junk: not a breakdown: it holds binary data, not text");
    EXPECT_FALSE(ImportBreakdown((dir + "/none.tsv").c_str(), "none.tsv", 1, nullptr, read, why, sizeof why));
    EXPECT_STREQ(why, "Can't read none.tsv: No such file or directory");
    EXPECT_EQ(TrackKeys(1), before);
}

// The largest file the reader takes, about 150,000 cues: 15 cues on each of
// the 9999 frames, the shape changing from frame to frame, the fields in
// changing order. Each frame keeps its own shape, the mouth
// rests after the last cue, and a fault on the last line is found there.
TEST_F(BreakdownTest, ALargestJsonFileReadsWhole)
{
    const char* shapes = "ABCDEFGHX";
    std::string text = "{\"metadata\": {\"soundFile\": \"talk.wav\", \"duration\": 333.33},\n\"mouthCues\": [\n";
    // Each cue ends where the next starts, so no rest comes between them.
    std::vector<std::string> starts;
    char time[32];
    for (int32_t f = 1; f <= LastKeyFrame; f++)
        for (int k = 0; k < 15; k++) {
            snprintf(time, sizeof time, "%.4f", f / 30.0 + k * 0.0008);
            starts.push_back(time);
        }
    starts.push_back("333.3150");   // the last cue's end, still on the last frame
    char cue[128];
    int32_t line = 2;   // of the cue last written
    for (size_t i = 0; i + 1 < starts.size(); i++) {
        const char shape = shapes[(i / 15 + 1) % 9];
        const char* start = starts[i].c_str();
        const char* end = starts[i + 1].c_str();
        if (i % 2)
            snprintf(cue, sizeof cue, ",\n{\"start\": %s, \"end\": %s, \"value\": \"%c\"}", start, end, shape);
        else
            snprintf(cue, sizeof cue, "%s{\"value\": \"%c\", \"end\": %s, \"start\": %s}", i ? ",\n" : "", shape, end,
                     start);
        text += cue;
        line++;
    }
    text += "\n]}\n";
    ASSERT_LE(text.size(), (size_t)BreakdownMaxBytes);
    ASSERT_GT(text.size(), (size_t)BreakdownMaxBytes * 9 / 10);
    const std::string path = Write("big.json", text);

    Breakdown read;
    char why[ReasonSize] = "";
    ASSERT_TRUE(ReadBreakdown(path.c_str(), "big.json", 30, nullptr, read, why, sizeof why)) << why;
    ASSERT_EQ(read.keys.size(), (size_t)LastKeyFrame);
    for (int32_t f = 1; f < LastKeyFrame; f++) {
        ASSERT_EQ(read.keys[(size_t)f - 1].frame, f);
        ASSERT_EQ(read.keys[(size_t)f - 1].pose, MouthShapePose(nullptr, std::string(1, shapes[f % 9]).c_str(), false))
            << "frame " << f;
    }
    EXPECT_EQ(read.keys.back().frame, LastKeyFrame);
    EXPECT_EQ(read.keys.back().pose, RestPoseIndex);

    const size_t lastQuote = text.rfind("\"value\": \"") + 10;
    text[lastQuote] = 'Q';
    Write("big.json", text);
    EXPECT_FALSE(ReadBreakdown(path.c_str(), "big.json", 30, nullptr, read, why, sizeof why));
    EXPECT_EQ(std::string(why), "big.json line " + std::to_string(line) + ": unknown mouth shape \"Q\"");
}

TEST_F(BreakdownTest, MouthShapeFileOverridesTheTable)
{
    const std::string path = Write("mouth_shapes.txt",
                                   "# my shapes\n"
                                   "b   big  ah   # wide\r\n"
                                   "\n"
                                   "MBP 12\n"
                                   "X   oo/w\n"
                                   "E   rest\n"
                                   "Y   LL\n");
    MouthShapeMap map;
    char why[ReasonSize] = "";
    ASSERT_TRUE(ReadMouthShapeFile(path.c_str(), map, why, sizeof why)) << why;
    EXPECT_EQ(MouthShapePose(&map, "B", false), 45);
    EXPECT_EQ(MouthShapePose(&map, "mbp", true), 12);
    EXPECT_EQ(MouthShapePose(&map, "X", false), 35);
    EXPECT_EQ(MouthShapePose(&map, "E", true), 51);
    EXPECT_EQ(MouthShapePose(&map, "Y", false), 49);   // a name of its own
    EXPECT_EQ(MouthShapePose(&map, "C", false), 48);   // untouched entries keep the table's pose
    EXPECT_EQ(MouthShapePose(nullptr, "B", false), 40);

    // Through a read: the override wins for every cue that names it.
    const char* cues = "0.0\tX\n0.5\tB\n0.6\tY\n";
    Breakdown read;
    ASSERT_TRUE(ParseBreakdownText(cues, strlen(cues), "cues", 30, &map, read, why, sizeof why)) << why;
    EXPECT_EQ(KeysOf(read), (Keys{{1, 35}, {15, 45}, {18, 49}}));

    struct Bad {
        const char* text;
        const char* said;
    };
    const Bad bad[] = {
        {"A MM\nB\n", "map line 2: \"B\" needs a pose: a pose label, a pose number 1 to 50, or rest"},
        {"A  WIDE OPEN\n", "map line 1: \"WIDE OPEN\" is no pose: give a pose label, a pose number 1 to 50, or rest"},
        {"# 51 is written rest\nA 51\n",
         "map line 2: \"51\" is no pose: give a pose label, a pose number 1 to 50, or rest"},
        {"A 0\n", "map line 1: \"0\" is no pose: give a pose label, a pose number 1 to 50, or rest"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(ParseMouthShapeText(b.text, strlen(b.text), "map", map, why, sizeof why));
        EXPECT_STREQ(why, b.said);
        EXPECT_EQ(map.count, 0);
    }
}

TEST_F(BreakdownTest, UserMouthShapeFileIsFoundInTheConfigFolder)
{
    const char* saved = getenv("XDG_CONFIG_HOME");
    const std::string savedValue = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    MouthShapeMap map;
    char why[ReasonSize] = "";
    EXPECT_TRUE(LoadUserMouthShapes(map, why, sizeof why));   // none: the table as it is
    EXPECT_EQ(map.count, 0);
    ASSERT_EQ(mkdir((dir + "/tavrin").c_str(), 0755), 0);
    Write("tavrin/mouth_shapes.txt", "A PP/BB\n");
    EXPECT_TRUE(LoadUserMouthShapes(map, why, sizeof why)) << why;
    EXPECT_EQ(MouthShapePose(&map, "A", false), 47);
    Write("tavrin/mouth_shapes.txt", "A PP/BB\nB\n");
    EXPECT_FALSE(LoadUserMouthShapes(map, why, sizeof why));
    EXPECT_EQ(std::string(why), dir + "/tavrin/mouth_shapes.txt line 2: \"B\" needs a pose: a pose label, a pose "
                                      "number 1 to 50, or rest");
    if (saved)
        setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(BreakdownTest, ImportedTrackSurvivesASceneRoundTrip)
{
    FrameRange.endFrame = 40;
    PhonemeTrack[1][35] = 44;
    Breakdown read;
    char why[ReasonSize] = "";
    ASSERT_TRUE(ImportBreakdown((kFixtures + "talk.json").c_str(), "talk.json", 2, nullptr, read, why, sizeof why))
        << why;
    const Keys imported = TrackKeys(2);
    ASSERT_EQ(imported.size(), 8u);

    std::unique_ptr<Scene> scene(new Scene);
    SceneForWriting(*scene);
    const std::string path = dir + "/talk.scene";
    ASSERT_EQ(WriteScene(path.c_str(), *scene), 0);
    ClearPhonemes();
    ASSERT_TRUE(TrackKeys(2).empty());
    ASSERT_TRUE(ReadScene(path.c_str(), *scene, why, sizeof why)) << why;
    SceneIntoProgram(*scene);
    EXPECT_EQ(TrackKeys(2), imported);
    EXPECT_TRUE(TrackKeys(1).empty());
}
