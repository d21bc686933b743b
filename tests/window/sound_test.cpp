// Time and sound in the real window, with the audio device SDL gives (the
// dummy driver in CI, which takes samples at the true rate): loading WAV
// files, playing in step with the sound, stopping, the loop's wrap, the
// arrows and backward playback, the transport buttons, the typed number
// boxes and the scrub, and the files that must be refused.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "window/draw/boxes.h"
#include "window/draw/file_dialog.h"
#include "window/platform/sound.h"
#include "core/time/sound.h"
#include "window/steps/sound_track.h"
#include "core/time/transport.h"
#include "window/steps/commands.h"
#include "window/shell/startup.h"
#include "window/typist.h"
#include "window/wav_bytes.h"
#include "window_harness.h"
#include "window/steps/menu_steps.h"


namespace {

// The running test's folder, for the file makers.
std::string testFolder;

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = testFolder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Ten seconds of sound: 299 frames at 30 frames per second.
std::string TenSeconds() { return WriteFile("ten.wav", WavBytes({1, 1, 8000, 8}, 80000)); }

// ---- A device stand-in that records what the transport tells it

std::vector<std::string> deviceCalls;
void RecordingDevice()
{
    soundDevice = {
        [] { deviceCalls.push_back("stop"); },
        [](int32_t ms) { deviceCalls.push_back("seek " + std::to_string(ms)); },
        [](int32_t ms) { deviceCalls.push_back("playTo " + std::to_string(ms)); },
        [] { return (int32_t)0; },
    };
    deviceCalls.clear();
}

class Sound : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        testFolder = folder;
        ClearDialogAnswers();
    }
    void TearDown() override
    {
        KillFrameTimer();
        WindowTest::TearDown();
        soundDevice = PlatformSoundDevice;
        SoundLoaded = 0;
        FrameRange = {1, 1, 9999};
        FrameRate = 30;
        SpeedFilm = 0, SpeedNtsc = 1, SpeedPal = 0;
    }

    // GET "Audio file" from the menu column, the dialog answered with path.
    static void GetAudio(const std::string& path)
    {
        QueueDialogAnswer(path.c_str());
        Choose("GET", "Audio file");
    }

    // Runs the message loop (its own frame timer keeps it going) until done
    // holds; false when it never does within the limit.
    static bool RunUntil(const std::function<bool()>& done, uint32_t limitMs = 5000)
    {
        const uint32_t end = PlatformTicks() + limitMs;
        while (!done()) {
            if (PlatformTicks() > end) return false;
            if (PumpOneEvent(false) == PumpEmpty) PlatformDelay(1);
        }
        return true;
    }

    static void ClickRecord(int index)
    {
        const ButtonRecord& b = ButtonPanel.records[index];
        MoveTo(b.x + b.width / 2, b.y + b.height / 2);
        Left(1);
        Left(0);
    }
};

TEST_F(Sound, AudioFileSetsTheRangeToTheSound)
{
    FrameRange = {50, 20, 100};
    GetAudio(TenSeconds());
    EXPECT_EQ(getAudioState, 0);
    EXPECT_EQ(SoundLoaded, 1);
    EXPECT_EQ(FrameRange.startFrame, 1);
    EXPECT_EQ(FrameRange.endFrame, 299);
    EXPECT_EQ(FrameRange.currentFrame, 1);
    EXPECT_EQ(SoundFrameCount, 299);
    EXPECT_STREQ(statusText, "Loaded ten.wav: 10.00 s, frames 1 to 299");
    EXPECT_STREQ(ButtonPanel.records[PanelEndBox].label, "0299") << "the end box shows it";
    EXPECT_EQ(PlatformSoundLengthMs(), 10000);

    // At 24 frames per second the same sound covers 239 frames.
    Choose("SPEED", "Film");
    GetAudio(TenSeconds());
    EXPECT_EQ(FrameRange.endFrame, 239);
    EXPECT_EQ(SoundFrameCount, 239);

    // A cancelled dialog keeps the sound and the range.
    FrameRange.endFrame = 100;
    GetAudio("");
    EXPECT_EQ(SoundLoaded, 1);
    EXPECT_EQ(FrameRange.endFrame, 100);
    EXPECT_EQ(SoundFrameCount, 239);
}

// Whatever SDL decodes: each format gives the length of its samples.
TEST_F(Sound, EveryFormatSdlDecodesIsLoaded)
{
    struct Case { const char* name; WavFormat format; };
    const Case cases[] = {
        {"u8", {1, 1, 8000, 8}},      {"s16", {1, 2, 44100, 16}}, {"s24", {1, 1, 48000, 24}},
        {"s32", {1, 2, 22050, 32}},   {"f32", {3, 1, 22050, 32}}, {"alaw", {6, 1, 8000, 8}},
        {"mulaw", {7, 1, 8000, 8}},   {"six channels", {1, 6, 48000, 16}},
    };
    for (const Case& c : cases) {
        const std::string path = WriteFile(std::string(c.name) + ".wav", WavBytes(c.format, c.format.rate * 2));
        char report[600];
        EXPECT_TRUE(LoadSoundFile(path.c_str(), report, sizeof report)) << c.name << ": " << report;
        EXPECT_EQ(PlatformSoundLengthMs(), 2000) << c.name;
        EXPECT_EQ(FrameRange.endFrame, 59) << c.name;
    }
    // Real files of other programs: IMA ADPCM (block padded) and MS ADPCM.
    for (const char* name : {"speech_mono_22k_imaadpcm.wav", "speech_1s_ms_adpcm.wav"}) {
        const std::string path = std::string(TAVRIN_SHARED_FIXTURES "/wav/") + name;
        char report[600];
        EXPECT_TRUE(LoadSoundFile(path.c_str(), report, sizeof report)) << name << ": " << report;
        EXPECT_GT(FrameRange.endFrame, 25) << name;
    }
}

// Each bad file gets one clear line, and the sound loaded before stays.
TEST_F(Sound, BadFilesAreRefusedAndTheSoundBeforeStays)
{
    GetAudio(TenSeconds());
    ASSERT_EQ(SoundLoaded, 1);
    FrameRange = {40, 10, 200};

    std::string zeroChannels = WavBytes({1, 1, 8000, 8}, 8000);
    zeroChannels[22] = 0;
    std::string zeroRate = WavBytes({1, 1, 8000, 8}, 8000);
    zeroRate.replace(24, 4, std::string(4, '\0'));
    struct Case { const char* name; std::string bytes; const char* status; };
    const Case cases[] = {
        {"empty.wav", "", "Can't play empty.wav: the file is empty"},
        {"notes.wav", "These are the director's notes, not a sound.\n",
         "Can't play notes.wav: Could not find RIFF or WAVE identifiers (not a Waveform file)"},
        {"nochannels.wav", zeroChannels, "Can't play nochannels.wav: Invalid number of channels"},
        {"norate.wav", zeroRate, "Can't play norate.wav: Invalid sample rate"},
        {"blip.wav", WavBytes({1, 1, 8000, 8}, 400), "Can't play blip.wav: it lasts 50 ms, too short for two frames at 30 frames/s"},
        {"nodata.wav", WavBytes({1, 1, 8000, 8}, 0), "Can't play nodata.wav: it holds no sound"},
    };
    for (const Case& c : cases) {
        GetAudio(WriteFile(c.name, c.bytes));
        EXPECT_EQ(std::string(statusText), c.status);
        EXPECT_EQ(SoundLoaded, 1) << c.name;
        EXPECT_EQ(FrameRange.startFrame, 10) << c.name;
        EXPECT_EQ(FrameRange.endFrame, 200) << c.name;
        EXPECT_EQ(SoundFrameCount, 299) << c.name;
    }
    // The real file that is too short.
    GetAudio(TAVRIN_SHARED_FIXTURES "/wav/tone_50ms_8k_u8.wav");
    EXPECT_STREQ(statusText, "Can't play tone_50ms_8k_u8.wav: it lasts 50 ms, too short for two frames at 30 frames/s");
    EXPECT_EQ(FrameRange.endFrame, 200);

    // A header that claims more data than the file holds plays what is there, and says so.
    GetAudio(WriteFile("cut.wav", WavBytes({1, 1, 8000, 8}, 16000, 80000)));
    EXPECT_STREQ(statusText, "Loaded cut.wav: 2.00 s, frames 1 to 59; the file ends before its sound data does");
    EXPECT_EQ(FrameRange.endFrame, 59);

    // Two hours: the range stops at the last frame the program keeps.
    GetAudio(WriteFile("twohours.wav", WavBytes({1, 1, 2000, 8}, 2000 * 7200)));
    EXPECT_STREQ(statusText, "Loaded twohours.wav: 7200.00 s, frames 1 to 9999 (the sound goes on past the last frame, 9999)");
    EXPECT_EQ(FrameRange.endFrame, 9999);
    EXPECT_EQ(SoundFrameCount, 9999);
    EXPECT_EQ(PlatformSoundLengthMs(), 7200000);
}

// D plays; every tick shows the frame of the sound's position; S stops both.
TEST_F(Sound, PlayFollowsTheSoundAndStopStopsIt)
{
    GetAudio(TenSeconds());
    Tap(UsbD);
    EXPECT_EQ(AppMode, ModePlayForward);
    EXPECT_EQ(InputTable[InputPlayForward], 1);
    EXPECT_EQ(InputTable[InputStop], 0);
    EXPECT_EQ(FrameTimerRunning(), 1);

    // Each new frame, as it is shown, is the sound's frame or the one before;
    // never one ahead. A frame drawn while the machine is busy elsewhere may
    // be a frame older by the time it is on screen, now and then.
    int shown = 0, late = 0, worst = 0, ahead = 0;
    int32_t last = FrameRange.currentFrame;
    const bool played = RunUntil([&] {
        if (FrameRange.currentFrame != last) {
            last = FrameRange.currentFrame;
            shown++;
            const int32_t heard = ShownFrame(FrameAtMs(SoundPositionMs()));
            late += heard - last > 1;
            ahead += last > heard;
            worst = std::max(worst, heard - last);
        }
        return SoundPositionMs() >= 1000;
    });
    ASSERT_TRUE(played) << "the sound's position did not reach one second";
    EXPECT_GE(shown, 15) << "frames shown in the first second";
    EXPECT_EQ(ahead, 0) << "frames shown before their sound";
    EXPECT_LE(late, shown / 10) << "frames shown more than one frame after their sound";
    EXPECT_LE(worst, 2);
    EXPECT_GE(FrameRange.currentFrame, 28);

    Tap(UsbS);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputStop], 1);
    EXPECT_EQ(InputTable[InputPlayForward], 0);
    EXPECT_EQ(FrameTimerRunning(), 0);
    const int32_t stoppedAt = SoundPositionMs();
    const int32_t frame = FrameRange.currentFrame;
    PlatformDelay(100);
    Drain();
    EXPECT_EQ(SoundPositionMs(), stoppedAt) << "the sound stopped with the picture";
    EXPECT_EQ(FrameRange.currentFrame, frame);
}

TEST_F(Sound, ThePlaybackLoopTurnsBeforeTheEndFrame)
{
    // One second: frames 1 to 29; frame 28 is never shown, the sound starts again.
    GetAudio(WriteFile("second.wav", WavBytes({1, 1, 8000, 8}, 8000)));
    ASSERT_EQ(FrameRange.endFrame, 29);
    FrameRange.currentFrame = 20;
    Tap(UsbD);
    int32_t highest = 0;
    const bool wrapped = RunUntil([&] {
        highest = std::max(highest, FrameRange.currentFrame);
        return highest >= 25 && FrameRange.currentFrame < 5;
    });
    EXPECT_TRUE(wrapped) << "the frame never returned to the start";
    EXPECT_LE(highest, 27);
    EXPECT_LT(SoundPositionMs(), 500) << "the sound restarted at the start frame";
    Tap(UsbS);
}

// A range that ends past its sound: the frames go on after the sound's last
// at the frame rate, timed from where the sound stopped, in silence, up to
// the end frame, where the loop turns and the sound starts again.
TEST_F(Sound, ARangePastTheSoundPlaysOnInSilence)
{
    GetAudio(WriteFile("second.wav", WavBytes({1, 1, 8000, 8}, 8000)));
    ASSERT_EQ(SoundFrameCount, 29);
    FrameRange = {1, 1, 60};
    LayoutButtonPanel();
    Tap(UsbD);
    std::vector<std::pair<int32_t, uint32_t>> shown;   // frame, when first shown
    double soundEndedAt = -1;   // when the clock says the sound reached its end
    int32_t last = FrameRange.currentFrame;
    const bool wrapped = RunUntil([&] {
        if (FrameRange.currentFrame != last) {
            last = FrameRange.currentFrame;
            shown.push_back({last, PlatformTicks()});
            EXPECT_LE(SoundPositionMs(), 1000) << "the sound stops at its end";
            if (last >= 30 && soundEndedAt < 0 && !TakeClock.onSound) soundEndedAt = TakeClock.baseAt;
        }
        return !shown.empty() && shown.back().first < 10 && shown.size() > 30;
    });
    Tap(UsbS);
    ASSERT_TRUE(wrapped) << "the loop never turned";
    ASSERT_GE(soundEndedAt, 0);
    int32_t highest = 0;
    for (auto [f, t] : shown) highest = std::max(highest, f);
    EXPECT_GE(highest, 56) << "playback runs on to the end frame";
    EXPECT_LE(highest, 58);
    int after = 0, late = 0;
    for (auto [f, t] : shown) {
        if (f <= 30 || f > highest) continue;
        // Frame f starts f / 30 s into the sound's time, 1 s of which the sound filled.
        const double due = soundEndedAt + f * 1000.0 / 30 - 1000;
        EXPECT_GE(t + 1, due) << "frame " << f << " before its time";
        late += t > due + 34;
        after++;
    }
    EXPECT_GE(after, 24) << "frames shown after the sound";
    EXPECT_LE(late, 2) << "frames after the sound more than a frame late";
}

TEST_F(Sound, ArrowsStepAndAPlaysBackwardSilently)
{
    RecordingDevice();
    Tap(UsbRight);
    Tap(UsbLeft);
    EXPECT_TRUE(deviceCalls.empty()) << "without a sound nothing reaches the device";
    GetAudio(TenSeconds());
    Tap(UsbRight);
    EXPECT_EQ(FrameRange.currentFrame, 2);
    // The new frame is heard for two frame durations.
    EXPECT_EQ(deviceCalls, (std::vector<std::string>{"stop", "seek 66", "playTo 132"}));
    deviceCalls.clear();
    Tap(UsbLeft);
    Tap(UsbLeft);
    EXPECT_EQ(FrameRange.currentFrame, 299) << "Left at the start frame goes to the end frame";
    EXPECT_EQ(deviceCalls, (std::vector<std::string>{"seek 33", "seek 9966"}));
    Tap(UsbRight);
    EXPECT_EQ(FrameRange.currentFrame, 1) << "Right at the end frame goes to the start frame";
    EXPECT_EQ(InputTable[InputStop] + InputTable[InputPlayForward] + InputTable[InputPlayBackward], 0)
        << "the arrows leave the lamps alone";

    FrameRange.currentFrame = 100;
    deviceCalls.clear();
    Tap(UsbA);
    EXPECT_EQ(AppMode, ModePlayBackward);
    EXPECT_EQ(InputTable[InputPlayBackward], 1);
    EXPECT_EQ(deviceCalls, (std::vector<std::string>{"stop", "seek 3333"}));
    std::vector<int32_t> shown = {100};
    ASSERT_TRUE(RunUntil([&] {
        if (FrameRange.currentFrame != shown.back()) shown.push_back(FrameRange.currentFrame);
        return shown.size() >= 4;
    }));
    for (size_t i = 1; i < shown.size(); i++) EXPECT_EQ(shown[i], shown[i - 1] - 3);
    EXPECT_EQ(deviceCalls.size(), 2u) << "backward playback plays no sound";

    Tap(UsbS);
    // The arrows act only when idle.
    const int32_t f = FrameRange.currentFrame;
    AppMode = ModeWaitRelease;
    Tap(UsbRight);
    Tap(UsbLeft);
    EXPECT_EQ(FrameRange.currentFrame, f);
    AppMode = ModeIdle;
}

TEST_F(Sound, TransportButtonsPlayAndStop)
{
    GetAudio(TenSeconds());
    ClickRecord(PanelPlayForward);
    EXPECT_EQ(AppMode, ModePlayForward);
    EXPECT_EQ(ButtonPanel.records[PanelPlayForward].state, 1) << "D drawn pressed";
    ASSERT_TRUE(RunUntil([] { return FrameRange.currentFrame > 3; }));
    ClickRecord(PanelStop);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputTable[InputStop], 1);
    EXPECT_EQ(ButtonPanel.records[PanelStop].state, 1);
    EXPECT_EQ(FrameTimerRunning(), 0);
    ClickRecord(PanelPlayBackward);
    EXPECT_EQ(AppMode, ModePlayBackward);
    EXPECT_EQ(InputTable[InputPlayBackward], 1);
    Tap(UsbS);
    EXPECT_EQ(AppMode, ModeIdle);

    // D, A and S do nothing while recording or testing.
    for (int32_t mode : {ModeRecord, ModeTest}) {
        AppMode = mode;
        for (int key : {UsbD, UsbA, UsbS}) Tap(key);
        EXPECT_EQ(AppMode, mode);
        EXPECT_EQ(InputTable[InputStop], 1);
    }
    AppMode = ModeIdle;
}

TEST_F(Sound, ScrubDragMovesTheFrameAndPlaysEachNewFrame)
{
    GetAudio(TenSeconds());
    FrameRange = {1, 100, 200};
    RecordingDevice();
    MoveTo(645, 25);
    Left(1);
    EXPECT_EQ(AppMode, ModeScrub);
    EXPECT_EQ(FrameRange.currentFrame, 150);
    EXPECT_EQ(deviceCalls, (std::vector<std::string>{"stop", "seek 5000", "playTo 5066"}));
    MoveTo(15, 25);
    EXPECT_EQ(FrameRange.currentFrame, 100);
    EXPECT_EQ(deviceCalls.back(), "playTo 3399");
    const size_t calls = deviceCalls.size();
    MoveTo(16, 25);   // the same frame: nothing new to hear
    EXPECT_EQ(deviceCalls.size(), calls);
    MoveTo(1290, 25);
    EXPECT_EQ(FrameRange.currentFrame, 200);
    Left(0);
    EXPECT_EQ(AppMode, ModeIdle);
}

// tavrin --demo: the head, its scene and the spoken line the scene is keyed to.
TEST_F(Sound, TheDemoSpeaks)
{
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    EXPECT_EQ(SoundLoaded, 1);
    EXPECT_EQ(PlatformSoundLengthMs(), 3494);
    EXPECT_EQ(SoundFrameCount, 103);
    EXPECT_EQ(FrameRange.startFrame, 1);
    EXPECT_EQ(FrameRange.endFrame, 103);
    EXPECT_STREQ(statusText, "Read talk.scene: frames 1 to 103 at 30 frames/s");
    Tap(UsbD);
    ASSERT_TRUE(RunUntil([] { return SoundPositionMs() >= 1200; }));
    EXPECT_NEAR(FrameRange.currentFrame, 36, 2) << "\"my name\" is heard";
    Tap(UsbS);
}

#ifdef TAVRIN_HAVE_XTEST
TEST_F(Sound, NumberBoxesTakeTypedDigits)
{
    // On the X server's real keyboard: the first digit replaces the value.
    FrameRange = {30, 30, 9999};
    LayoutButtonPanel();
    const ButtonRecord& start = ButtonPanel.records[PanelStartBox];
    Typist typist(PanelStartBox, {{"3", "3_"}, {"0", "30_"}, {"5", "305_"}, {"Return", ""}});
    MoveTo(start.x + 20, start.y + 12);
    Left(1);   // the entry runs inside this press
    typist.Join();
    Left(0);
    EXPECT_EQ(FrameRange.startFrame, 305);
    EXPECT_EQ(FrameRange.currentFrame, 305);
    EXPECT_STREQ(ButtonPanel.records[PanelStartBox].label, "0305");
    EXPECT_EQ(AppMode, ModeIdle);
}
#endif

// Typing into a number box as a number box types: a click selects the shown
// value, digits replace it, Backspace takes the last off, Esc keeps the old
// value, and a value the range cannot take says why.
TEST_F(Sound, NumberBoxesTypeLikeNumberBoxes)
{
    static const int usbDigit[10] = {39, 30, 31, 32, 33, 34, 35, 36, 37, 38};
    auto typeInto = [](int box, const std::string& keys) {
        const ButtonRecord& b = ButtonPanel.records[box];
        MoveTo(b.x + 20, b.y + 12);
        PlatformPushButton(0, 1, mouse.x, mouse.y);
        for (char k : keys) {
            const int usb = k == '<' ? UsbBackspace : k == '!' ? UsbEsc : k == '=' ? UsbEnter : usbDigit[k - '0'];
            PlatformPushKey(usb, 1, 0);
            PlatformPushKey(usb, 0, 0);
        }
        PlatformPushButton(0, 0, mouse.x, mouse.y);
        Drain();
    };
    FrameRange = {1, 1, 9999};
    LayoutButtonPanel();
    const struct {
        const char* keys;
        int32_t end;
    } cases[] = {
        {"10=", 10},       // 10, not 0011 and then 0111
        {"1234<5=", 1235},
        {"5<<=", 1235},    // nothing left to apply: the value stays
        {"<=", 123},       // the shown value loses its last digit
        {"77!", 123},      // Esc keeps the old value
        {"123456=", 1234}, // four digits at most
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        typeInto(PanelEndBox, c.keys);
        EXPECT_EQ(FrameRange.endFrame, c.end);
        EXPECT_EQ(AppMode, ModeIdle);
        EXPECT_EQ(InputTable[InputPlayForward], 0) << "the digits and keys typed went to the box only";
        char shown[8];
        snprintf(shown, sizeof shown, "%04d", c.end);
        EXPECT_STREQ(ButtonPanel.records[PanelEndBox].label, shown);
    }

    // Values the range cannot take are corrected, and the status line says why.
    GetAudio(TenSeconds());   // frames 1 to 299
    statusText[0] = 0;
    // The range may end past the sound: the line says the rest is silent.
    typeInto(PanelEndBox, "500=");
    EXPECT_EQ(FrameRange.endFrame, 500);
    EXPECT_STREQ(statusText, "the range runs past the sound: frames 300 to 500 play in silence");
    typeInto(PanelEndBox, "1=");
    EXPECT_EQ(FrameRange.endFrame, 2);
    EXPECT_STREQ(statusText, "end raised to 2: a range is two frames at least");
    typeInto(PanelEndBox, "200=");
    typeInto(PanelStartBox, "250=");
    EXPECT_EQ(FrameRange.startFrame, 250);
    EXPECT_EQ(FrameRange.endFrame, 251);
    EXPECT_STREQ(statusText, "end moved to 251 to keep the range in order");
    typeInto(PanelStartBox, "0=");
    EXPECT_EQ(FrameRange.startFrame, 1);
    EXPECT_STREQ(statusText, "start raised to 1: frames start at 1");
}

}  // namespace
