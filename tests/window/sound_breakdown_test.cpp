// GET "Breakdown from sound" on the demo as a person runs it: the words typed
// (or found beside the sound), the keys in the strip, one undo that takes
// them back, and Esc that stops a long sound with the track as it was.
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "window/panels/phoneme_strip.h"
#include "window/steps/sound_track.h"
#include "window/steps/commands.h"
#include "window/steps/sound_breakdown.h"
#include "window/held_key.h"
#include "window/window_harness.h"

namespace {

const char* const kDemoLine = "Hello there, my name is Tavrin. I can talk!";

class BreakdownFromSound : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        WindowTest::TearDown();
    }
    static std::vector<int32_t> Track(int t) { return {PhonemeTrack[t - 1], PhonemeTrack[t - 1] + TrackFrameCount}; }
    // The strip's track 1 row, where the keys are drawn.
    static std::vector<Rgb> TrackRow(Buffer buffer)
    {
        return ReadOverlayRect(buffer, StripX0 + 10, StripY0 + 5, StripX1 - 10, StripTrack1Label + 12);
    }
    static bool StatusBegins(const char* text) { return !strncmp(statusText, text, strlen(text)); }
};

}  // namespace

TEST_F(BreakdownFromSound, KeysTheDemoLineAndOneUndoTakesThemBack)
{
    // No sound yet: it says what to do, and asks nothing.
    QueueDialogAnswer(kDemoLine);
    Choose("GET", "Breakdown from sound");
    EXPECT_TRUE(StatusBegins("No sound loaded")) << statusText;
    ClearDialogAnswers();

    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    Drain();
    const std::vector<int32_t> before = Track(1), other = Track(2);
    const std::vector<Rgb> rowFront = TrackRow(FrontBuffer), rowBack = TrackRow(BackBuffer);

    QueueDialogAnswer(kDemoLine);
    Choose("GET", "Breakdown from sound");
    const std::string said = statusText;
    EXPECT_NE(said.find(" keys from talk.wav on track 1, frames 1 to "), std::string::npos) << said;
    EXPECT_NE(said.find("aligned to the words"), std::string::npos) << said;
    EXPECT_NE(Track(1), before);
    EXPECT_EQ(Track(2), other);
    int closed = 0;
    for (int32_t f = 1; f <= SoundFrameCount; f++) closed += PhonemeTrack[0][f] == 43;   // MM: "my", "name"
    EXPECT_GE(closed, 2);
    EXPECT_NE(TrackRow(FrontBuffer), rowFront);
    EXPECT_NE(TrackRow(BackBuffer), rowBack);

    Choose("EDIT", "undo");
    EXPECT_TRUE(StatusBegins("Undid Breakdown from sound")) << statusText;
    EXPECT_EQ(Track(1), before);
    EXPECT_EQ(PhonemeKeys[0].count, [&] {
        int n = 2;
        for (int32_t f = 1; f <= LastKeyFrame; f++) n += before[(size_t)f] != NoKey;
        return n;
    }());
    EXPECT_EQ(TrackRow(FrontBuffer), rowFront);
    EXPECT_EQ(TrackRow(BackBuffer), rowBack);
}

TEST_F(BreakdownFromSound, TheWordsBesideTheSoundAreOfferedAndEscCancelsThePrompt)
{
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    Drain();
    std::string stem = soundPath;
    stem.erase(stem.rfind('.'));
    std::ofstream(stem + ".txt") << "Hello there,\nmy name is Tavrin.\nI can talk!\n";
    const std::vector<int32_t> before = Track(1);

    // Esc in the prompt: nothing happens.
    PlatformPushKey(UsbEsc, 1, 0);
    BreakdownFromSoundCommand();
    Drain();
    EXPECT_EQ(Track(1), before);
    EXPECT_EQ(QueuedDialogAnswers(), 0);

    // Enter takes the words offered: the line is aligned to them. Tab and a
    // "/" typed and taken back leave them whole (they are no path).
    PlatformPushKey(43, 1, 0);   // Tab
    PlatformPushText("/");
    PlatformPushKey(UsbBackspace, 1, 0);
    PlatformPushKey(UsbEnter, 1, 0);
    BreakdownFromSoundCommand();
    Drain();
    EXPECT_NE(std::string(statusText).find("aligned to the words"), std::string::npos) << statusText;
    EXPECT_NE(Track(1), before);
}

#ifdef TAVRIN_HAVE_XTEST
// Esc held on the real keyboard while a 12-second sound is being listened
// to: the work stops and the track stays as it was.
TEST_F(BreakdownFromSound, EscStopsALongSoundAndKeepsTheTrack)
{
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    char report[4096];
    ASSERT_TRUE(LoadSoundFile(TAVRIN_SHARED_FIXTURES "/wav/speech_mono_22k_imaadpcm.wav", report, sizeof report))
        << report;
    Drain();
    const std::vector<int32_t> before = Track(1);
    ASSERT_TRUE(SetRealKey("Escape", true));
    for (int i = 0; i < 100000 && !AsyncKeyDown(KeyEsc); i++) {
    }
    ASSERT_TRUE(AsyncKeyDown(KeyEsc));
    QueueDialogAnswer("");
    Choose("GET", "Breakdown from sound");
    SetRealKey("Escape", false);
    EXPECT_STREQ(statusText, "Stopped: the keys of track 1 are as they were");
    EXPECT_EQ(Track(1), before);
}
#endif
