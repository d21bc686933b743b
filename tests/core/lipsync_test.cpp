// Lip-sync from the voice, in the core: a line spoken by espeak-ng, whose
// phoneme times are known, keyed by the recognizer with and without its
// text; the bad inputs; and the placement of keys from phones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/base/reasons.h"
#include "core/base/frames.h"
#include "core/spoken_line.h"
#include "core/formats/breakdown.h"
#include "core/mesh/mesh_store.h"
#include "core/speech/phones.h"
#include "core/speech/phones_to_keys.h"
#include "core/speech/recognizer.h"
#include "core/speech/resample.h"
#include "core/sculpt/edit_history.h"

namespace {

const char* const kLine = "Bob bought a map. Maybe Pam can come!";

SpeechSource SourceOf(const SpokenLine& line)
{
    return {(const uint8_t*)line.samples.data(), (int64_t)line.samples.size(), {16, 0, 1, 0, 1, line.rate}};
}

int PoseNamed(const char* label)
{
    for (int p = FirstPhonemePose; p <= LastPose; p++)
        if (!strcmp(PoseLabel(p), label)) return p;
    return -1;
}

// The pose the track holds at each frame: its last key at or before it.
std::vector<int32_t> HeldPoses(const Breakdown& keys, int32_t last)
{
    std::vector<int32_t> held((size_t)last + 1, RestPoseIndex);
    size_t k = 0;
    int32_t pose = RestPoseIndex;
    for (int32_t f = 1; f <= last; f++) {
        while (k < keys.keys.size() && keys.keys[k].frame <= f) pose = keys.keys[k++].pose;
        held[(size_t)f] = pose;
    }
    return held;
}

int32_t FrameOfMs(int ms) { return ms * 30 / 1000 < 1 ? 1 : ms * 30 / 1000; }

class Lipsync : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SetPoseLabels(); }
    static SpokenLine& Line()
    {
        static SpokenLine line = Speak(kLine);
        return line;
    }
};

}  // namespace

TEST_F(Lipsync, TheKeysCloseTheMouthOnEveryLipOpenItOnTheVowelsAndRestInThePause)
{
    const SpokenLine& line = Line();
    ASSERT_GT(line.samples.size(), 10000u) << "espeak-ng did not speak";
    const std::set<int> closed = {PoseNamed("MM"), PoseNamed("PP/BB")};
    const std::set<int> open = {PoseNamed("AH"), PoseNamed("A"), PoseNamed("OH"), PoseNamed("BIG AH"), PoseNamed("EH/A")};
    for (const char* text : {kLine, ""}) {
        SCOPED_TRACE(text[0] ? "with the text" : "without text");
        LipsyncResult result;
        char why[ReasonSize] = "";
        ASSERT_TRUE(RunLipsync({SourceOf(line), text, nullptr}, result, why, sizeof why)) << why;
        EXPECT_EQ(result.how, text[0] ? PhonesAligned : PhonesRecognized);
        LipsyncKeys keys;
        PlaceLipsyncKeys(result.phones, result.lengthMs, 30.0f, nullptr, keys);
        const std::vector<int32_t> held = HeldPoses(keys.keys, keys.lastFrame);
        for (size_t i = 0; i < line.phonemes.size(); i++) {
            const std::string& name = line.phonemes[i].second;
            int phones[2];
            if (PhonesOfSynthName(name, phones) <= 0) continue;
            const int start = line.phonemes[i].first, end = line.EndMs(i);
            // Within 40 ms of the sound, as the measure of the benchmark has it.
            const int32_t from = FrameOfMs(start - 40), to = std::min(FrameOfMs(end + 40), keys.lastFrame);
            auto shows = [&](const std::set<int>& poses) {
                for (int32_t f = from; f <= to; f++)
                    if (poses.count(held[(size_t)f])) return true;
                return false;
            };
            if (IsLipClosure(phones[0]) && end - start >= 40 && text[0]) {
                EXPECT_TRUE(shows(closed)) << name << " at " << start << " ms";
            }
            // The stressed vowels of the line, each longer than 150 ms.
            if (IsVowel(phones[0]) && end - start > 150 && text[0]) {
                EXPECT_TRUE(shows(open)) << name << " at " << start << " ms";
            }
            if (phones[0] == PhoneSilence && end - start > 300) {
                int rest = 0;
                for (int32_t f = FrameOfMs(start) + 1; f < FrameOfMs(end); f++) rest += held[(size_t)f] == RestPoseIndex;
                EXPECT_GE(rest, (FrameOfMs(end) - FrameOfMs(start)) / 2) << "pause at " << start << " ms";
            }
        }
        // One key a frame, in order, on the sound's frames, the last one at rest.
        for (size_t k = 1; k < keys.keys.keys.size(); k++)
            EXPECT_LT(keys.keys.keys[k - 1].frame, keys.keys.keys[k].frame);
        EXPECT_EQ(keys.keys.keys.front().frame, 1);
        EXPECT_EQ(keys.keys.keys.back().frame, keys.lastFrame);
        EXPECT_EQ(keys.keys.keys.back().pose, RestPoseIndex);
        EXPECT_EQ(keys.lastFrame, (int32_t)(line.LengthMs() * 30 / 1000) - 1);
    }
}

TEST_F(Lipsync, ATextThatDoesNotFitFallsBackToTheSoundAndSaysSo)
{
    LipsyncResult result;
    char why[ReasonSize] = "";
    ASSERT_TRUE(RunLipsync({SourceOf(Line()), "The quick brown fox jumps over the lazy dog", nullptr}, result, why,
                           sizeof why))
        << why;
    EXPECT_EQ(result.how, PhonesRecognized);
    EXPECT_NE(std::string(result.note).find("the text does not fit the sound"), std::string::npos) << result.note;
    EXPECT_FALSE(result.phones.empty());

    // A name the dictionary lacks is spoken by the rules, and a symbol with
    // no sound is left out: the rest of the line still aligns.
    ASSERT_TRUE(RunLipsync({SourceOf(Line()), "Bob bought a map. Maybe Pam can come! \xE2\x99\xAA", nullptr}, result,
                           why, sizeof why))
        << why;
    EXPECT_EQ(result.how, PhonesAligned) << result.note;
}

TEST_F(Lipsync, BadInputIsRefusedWithOneReason)
{
    std::vector<int16_t> silence(48000 * 2, 0);
    std::vector<uint8_t> hour((size_t)3601 * 1000, 128);   // an hour and a second at 1000 Hz
    const SpeechSource silent = {(const uint8_t*)silence.data(), (int64_t)silence.size(), {16, 0, 1, 0, 1, 48000}};
    const SpeechSource tooLong = {hour.data(), (int64_t)hour.size(), {8, 0, 0, 0, 1, 1000}};
    struct Case {
        const char* name;
        LipsyncRequest request;
        const char* reason;
    };
    const Case cases[] = {
        {"no model", {SourceOf(Line()), kLine, "/nonexistent/model"}, "install the Debian package pocketsphinx-en-us"},
        {"silence", {silent, "", nullptr}, "no speech found"},
        {"over an hour", {tooLong, "", nullptr}, "at most an hour"},
        {"no usable word", {SourceOf(Line()), " ?! -- ...", nullptr}, "the text has no usable word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LipsyncResult result;
        char why[ReasonSize] = "";
        EXPECT_FALSE(RunLipsync(c.request, result, why, sizeof why));
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << why;
    }
}

TEST_F(Lipsync, TheWorkRunsInStepsThatReportProgressAndCanStopAnywhere)
{
    char why[ReasonSize] = "";
    LipsyncJob* job = LipsyncBegin({SourceOf(Line()), kLine, nullptr}, why, sizeof why);
    ASSERT_NE(job, nullptr) << why;
    std::vector<float> done;
    while (done.empty() || done.back() < 1.0f) done.push_back(LipsyncStep(job));
    EXPECT_GT(done.size(), 5u);
    for (size_t i = 1; i < done.size(); i++) EXPECT_GE(done[i], done[i - 1]);
    LipsyncResult result;
    EXPECT_TRUE(LipsyncEnd(job, &result, why, sizeof why)) << why;

    // Stopped half-way: freed, nothing given.
    job = LipsyncBegin({SourceOf(Line()), kLine, nullptr}, why, sizeof why);
    ASSERT_NE(job, nullptr);
    while (LipsyncStep(job) < 0.5f) {
    }
    EXPECT_FALSE(LipsyncEnd(job, nullptr, nullptr, 0));
}

TEST(LipsyncResample, AnyLayoutBecomesOneChannelAt16kHz)
{
    // A 1 kHz tone, left channel only, at 44.1 kHz stereo: half its level in
    // the mix; a 9 kHz tone is above what 16 kHz can hold, and goes.
    for (const double hz : {1000.0, 9000.0}) {
        std::vector<int16_t> stereo(44100 * 2);
        for (int i = 0; i < 44100; i++) stereo[(size_t)i * 2] = (int16_t)(16000 * sin(2 * M_PI * hz * i / 44100));
        Resampler r;
        char why[ReasonSize];
        ASSERT_TRUE(StartResampler(r, {(const uint8_t*)stereo.data(), 44100, {16, 0, 1, 0, 2, 44100}}, why, sizeof why));
        ASSERT_EQ(r.outCount, 16000);
        std::vector<int16_t> out(16000);
        ResampleSpeech(r, 0, 16000, out.data());
        int peak = 0;
        for (int i = 1000; i < 15000; i++) peak = std::max(peak, std::abs((int)out[(size_t)i]));
        if (hz < 8000) EXPECT_NEAR(peak, 8000, 80);
        else EXPECT_LT(peak, 40);
    }
    // 8-bit unsigned and float values read as full scale.
    const uint8_t bytes[4] = {0, 128, 255, 128};
    float values[4];
    MonoValues({bytes, 4, {8, 0, 0, 0, 1, 8000}}, 0, 4, values);
    EXPECT_FLOAT_EQ(values[0], -1.0f);
    EXPECT_FLOAT_EQ(values[1], 0.0f);
    const float floats[2] = {0.5f, -0.25f};
    MonoValues({(const uint8_t*)floats, 1, {32, 1, 1, 0, 2, 8000}}, 0, 1, values);
    EXPECT_FLOAT_EQ(values[0], 0.125f);
}

namespace {

// Phones by name and start in ms; each ends where the next begins.
std::vector<PhoneSegment> Phones(std::initializer_list<std::pair<const char*, int>> list, int endMs)
{
    std::vector<PhoneSegment> out;
    for (const auto& p : list) {
        if (!out.empty()) out.back().endMs = p.second;
        out.push_back({PhoneIndex(p.first), p.second, endMs});
    }
    return out;
}

}  // namespace

TEST_F(Lipsync, KeysFromPhones)
{
    const int MM = PoseNamed("MM"), PP = PoseNamed("PP/BB"), BigAh = PoseNamed("BIG AH"), Oh = PoseNamed("OH");
    struct Case {
        const char* name;
        std::vector<PhoneSegment> phones;
        int lengthMs;
        std::vector<BreakdownKey> want;
    };
    const Case cases[] = {
        // A key where each phone begins; the sound's last frame rests.
        {"one key a phone", Phones({{"SIL", 0}, {"M", 100}, {"AA", 200}, {"SIL", 500}}, 700), 700,
         {{1, RestPoseIndex}, {3, MM}, {6, BigAh}, {15, RestPoseIndex}, {20, RestPoseIndex}}},
        // Three phones on frame 6: the lip closure wins, however short.
        {"the closure wins its frame", Phones({{"AA", 0}, {"T", 190}, {"B", 195}, {"AO", 205}, {"SIL", 400}}, 600),
         600, {{1, BigAh}, {6, PP}, {12, RestPoseIndex}, {17, RestPoseIndex}}},
        // A pause too short to see keeps the mouth; HH takes the vowel after it.
        {"short pause, HH", Phones({{"AA", 0}, {"SIL", 200}, {"HH", 300}, {"AO", 350}, {"SIL", 600}}, 800), 800,
         {{1, BigAh}, {9, Oh}, {18, RestPoseIndex}, {23, RestPoseIndex}}},
        // A long pause rests and holds the rest until just before the next phone.
        {"long pause", Phones({{"AA", 0}, {"SIL", 200}, {"M", 1000}, {"SIL", 1200}}, 1300), 1300,
         {{1, BigAh}, {6, RestPoseIndex}, {28, RestPoseIndex}, {30, MM}, {36, RestPoseIndex}, {38, RestPoseIndex}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LipsyncKeys keys;
        PlaceLipsyncKeys(c.phones, c.lengthMs, 30.0f, nullptr, keys);
        ASSERT_EQ(keys.keys.keys.size(), c.want.size());
        for (size_t k = 0; k < c.want.size(); k++) {
            EXPECT_EQ(keys.keys.keys[k].frame, c.want[k].frame) << "key " << k;
            EXPECT_EQ(keys.keys.keys[k].pose, c.want[k].pose) << "key " << k;
        }
    }

    // The user's mouth-shape file names phones between slashes; the
    // aligners' shape B stays the aligners'.
    MouthShapeMap map;
    char why[ReasonSize];
    const char text[] = "/AA/  12\n/B/ rest\nB  TT\n";
    ASSERT_TRUE(ParseMouthShapeText(text, sizeof text - 1, "map", map, why, sizeof why)) << why;
    EXPECT_EQ(PhonePose(&map, PhoneIndex("AA")), 12);
    EXPECT_EQ(PhonePose(&map, PhoneIndex("B")), RestPoseIndex);
    EXPECT_EQ(PhonePose(&map, PhoneIndex("P")), PP);
    EXPECT_EQ(PhonePose(nullptr, PhoneIndex("HH")), -1);
}

TEST_F(Lipsync, TheBreakdownFilesReadBackAsTheKeysAre)
{
    LipsyncKeys keys;
    PlaceLipsyncKeys(Phones({{"SIL", 0}, {"M", 100}, {"AA", 200}, {"F", 400}, {"SIL", 500}}, 900), 900, 30.0f, nullptr,
                     keys);
    const std::string tsv = LipsyncTsv(keys), json = LipsyncJson(keys, 900, "line \"1\".wav");
    EXPECT_EQ(tsv, "0.00\tX\n0.10\tA\n0.20\tD\n0.40\tG\n0.50\tX\n");
    for (const std::string* each : {&tsv, &json}) {
        const std::string& text = *each;
        Breakdown read;
        char why[ReasonSize];
        ASSERT_TRUE(ParseBreakdownText(text.data(), text.size(), "out", 30.0f, nullptr, read, why, sizeof why)) << why;
        std::vector<int32_t> frames;
        for (const BreakdownKey& k : read.keys) frames.push_back(k.frame);
        // The JSON's last cue ends with the sound, where the mouth rests.
        std::vector<int32_t> want = {1, 3, 6, 12, 15};
        if (&text == &json) want.push_back(27);
        EXPECT_EQ(frames, want) << text;
    }
}

TEST_F(Lipsync, TheKeysReplaceTheTrackOverTheSoundOnly)
{
    ClearPhonemes();
    PhonemeTrack[0][5] = 33;
    PhonemeTrack[0][200] = 34;
    PhonemeTrack[1][5] = 35;
    LipsyncKeys keys;
    PlaceLipsyncKeys(Phones({{"SIL", 0}, {"AA", 300}, {"SIL", 1500}}, 2000), 2000, 30.0f, nullptr, keys);
    ApplyLipsyncKeys(keys, 1);
    EXPECT_EQ(PhonemeTrack[0][5], NoKey);
    EXPECT_EQ(PhonemeTrack[0][9], PoseNamed("BIG AH"));
    EXPECT_EQ(PhonemeTrack[0][59], RestPoseIndex);
    EXPECT_EQ(PhonemeTrack[0][200], 34);   // past the sound
    EXPECT_EQ(PhonemeTrack[1][5], 35);     // the other track
    ClearPhonemes();
}

TEST_F(Lipsync, OneUndoTakesTheKeysBackWithOrWithoutAModel)
{
    ClearPhonemes();
    PhonemeTrack[0][10] = 33;
    PhonemeTrack[0][90] = 34;
    RebuildKeyLists();
    const std::vector<int32_t> before(PhonemeTrack[0], PhonemeTrack[0] + TrackFrameCount);
    LipsyncKeys keys;
    PlaceLipsyncKeys(Phones({{"SIL", 0}, {"M", 300}, {"AA", 400}, {"SIL", 1500}}, 2000), 2000, 30.0f, nullptr, keys);
    OpenKeyStep("Breakdown from sound");
    ApplyLipsyncKeys(keys, 1);
    CloseKeyStep();
    ASSERT_EQ(PhonemeTrack[0][10], NoKey);
    const UndoReport undone = UndoLastEdit();
    ASSERT_NE(undone.label, nullptr);
    EXPECT_STREQ(undone.label, "Breakdown from sound");
    EXPECT_EQ(std::vector<int32_t>(PhonemeTrack[0], PhonemeTrack[0] + TrackFrameCount), before);
    EXPECT_EQ(PhonemeKeys[0].count, 4);   // the lists follow the keys
    ClearPhonemes();
}
