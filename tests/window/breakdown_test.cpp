// GET "Breakdown" as a person runs it: the dialog answered with a breakdown,
// the keys on the active track and in the strip, and a bad file that only
// says why.
#include <stdlib.h>

#include <fstream>
#include <string>

#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "window/panels/phoneme_strip.h"
#include "window/window_harness.h"

namespace {

const std::string kFixtures = TAVRIN_TEST_FIXTURES "/breakdown/";

class GetBreakdown : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The user's own mouth-shape file stays out of it.
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        WindowTest::TearDown();
    }
    static int RestLabelPixels(Buffer buffer)
    {
        // Frame 1 is the current cell (x 522) of the track 2 row (label y 210).
        const Rgb grey = {StripRestLabel.r, StripRestLabel.g, StripRestLabel.b};
        return CountColour(buffer, 505, 205, 560, 228, grey);
    }
};

}  // namespace

TEST_F(GetBreakdown, PutsTheKeysOnTheActiveTrack)
{
    // The strip's upper row label chooses track 2.
    MoveTo(20, 210);
    Left(1);
    Left(0);
    ASSERT_EQ(ActiveTrack, 2);
    PhonemeTrack[1][50] = 34;
    ASSERT_EQ(RestLabelPixels(FrontBuffer), 0);

    // A range that ends inside the breakdown grows to its last key.
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 20;
    QueueDialogAnswer((kFixtures + "talk.tsv").c_str());
    Choose("GET", "Breakdown");
    EXPECT_STREQ(statusText, "8 keys from talk.tsv on track 2; the range now ends at frame 36");
    EXPECT_EQ(FrameRange.endFrame, 36);
    const int32_t expected[][2] = {{1, 51}, {8, 40}, {12, 48}, {17, 40}, {19, 35}, {25, 51}, {30, 45}, {36, 51}, {50, 34}};
    int found = 0;
    for (int32_t f = 1; f <= LastKeyFrame; f++) {
        if (PhonemeTrack[1][f] == NoKey) continue;
        ASSERT_LT(found, 9) << "extra key at " << f;
        EXPECT_EQ(f, expected[found][0]);
        EXPECT_EQ(PhonemeTrack[1][f], expected[found][1]) << "frame " << f;
        found++;
    }
    EXPECT_EQ(found, 9);
    for (int32_t f = 1; f <= LastKeyFrame; f++) ASSERT_EQ(PhonemeTrack[0][f], NoKey) << "track 1 frame " << f;
    EXPECT_EQ(PhonemeKeys[1].count, 11);   // the key lists were rebuilt
    // The rest key at frame 1 shows in the strip, on both buffers.
    EXPECT_GT(RestLabelPixels(FrontBuffer), 0);
    EXPECT_GT(RestLabelPixels(BackBuffer), 0);

    // A bad file: its reason on the status line, no key changed.
    const std::string bad = folder + "/bad.tsv";
    std::ofstream(bad) << "0.00\tX\n0.40\tQ\n9.00\tA\n";
    QueueDialogAnswer(bad.c_str());
    Choose("GET", "Breakdown");
    EXPECT_STREQ(statusText, "bad.tsv line 2: unknown mouth shape \"Q\"");
    EXPECT_EQ(PhonemeTrack[1][8], 40);
    EXPECT_EQ(PhonemeTrack[1][12], 48);
    EXPECT_EQ(PhonemeTrack[1][270], NoKey);
    EXPECT_EQ(PhonemeKeys[1].count, 11);

    // The import is one step of the edit history: undo takes every imported
    // key away and leaves the key that was there before; the bad file left none.
    Choose("EDIT", "undo");
    EXPECT_STREQ(statusText, "Undid breakdown; 0 more steps can be undone");
    for (int32_t f = 1; f < 50; f++) ASSERT_EQ(PhonemeTrack[1][f], NoKey) << "frame " << f;
    EXPECT_EQ(PhonemeTrack[1][50], 34);
}
