/*
 * Takes the active track's mouth shapes from the loaded sound. The words come from a text file
 * beside the sound, shown in a prompt for the user to confirm or edit. The recognizer job then
 * runs one step at a time, with progress and an Esc check on each pass. Its phones become keys
 * through the user's mouth-shape map, keys past the sound's last frame are dropped, and the rest
 * are applied as one edit-history step. Every path, failure or success, ends in Finish with a
 * status report.
 */
#include "window/steps/sound_breakdown.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/anim/phoneme_tracks.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/reasons.h"
#include "core/formats/breakdown.h"
#include "core/sculpt/edit_history.h"
#include "core/speech/phones_to_keys.h"
#include "core/speech/recognizer.h"
#include "window/draw/boxes.h"
#include "window/draw/file_dialog.h"
#include "window/platform/platform.h"
#include "window/platform/sound.h"
#include "window/screen/screen.h"

static const char* const StepLabel = "Breakdown from sound";

// The part after the last '/', or the whole path when there is none: "voices/take.wav" gives
// "take.wav".
static const char* OwnName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The words in NAME.txt beside NAME.wav, on one line; "" when there is none.
static std::string TextBesideSound(const char* path)
{
    // The extension is cut only when the last dot comes after the last slash. "dir/take.wav"
    // becomes "dir/take.txt", while "dir.v2/take" keeps its dot and becomes "dir.v2/take.txt".
    std::string name = path;
    const size_t slash = name.rfind('/');
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    name += ".txt";
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    char why[ReasonSize];
    struct stat st;
    // A missing or unreadable file gives "". The read is passed 64 << 10, that is 65536, as its
    // last argument.
    if (stat(name.c_str(), &st) != 0 || !ReadWholeFile(name.c_str(), data, size, why, sizeof why, 64 << 10))
        return "";
    std::string text;
    // Leading whitespace is skipped, each run of whitespace becomes one space, and a single NUL
    // byte makes the whole result "": "  hello\n\nworld \n" becomes "hello world" after the
    // trailing space is trimmed.
    for (size_t i = 0; i < size; i++) {
        const char c = (char)data[i];
        if (c == '\0') return "";
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space && (text.empty() || text.back() == ' ')) continue;
        text += space ? ' ' : c;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Runs the job to its end with the progress on the status line. Returns
// false when Esc stopped it (the job is then freed).
static bool RunWithProgress(LipsyncJob* job, const char* name)
{
    // The status line changes only when the percent differs from the last one shown and at least
    // 100 ticks have passed since then; done 0.456 shows 45%.
    uint32_t shown = 0;
    int said = -1;
    for (;;) {
        const float done = LipsyncStep(job);
        if (done >= 1.0f) return true;
        const int percent = (int)(done * 100);
        if (percent != said && PlatformTicks() - shown >= 100) {
            ShowStatusNow("listening to %s: %d%%   <esc> to stop", name, percent);
            shown = PlatformTicks();
            said = percent;
        }
        if (AsyncKeyDown(KeyEsc)) {
            // Ending with no result frees the job, so the caller must not touch it after a false
            // return.
            LipsyncEnd(job, nullptr, nullptr, 0);
            return false;
        }
    }
}

static void Finish(const char* report)
{
    FlushKeyEvents();
    FullRedraw();
    ShowStatusNow("%s", report);
}

void BreakdownFromSoundCommand()
{
    const PlatformWav* wav = PlatformSoundWav();
    // Both the loaded flag and decoded samples are required before anything is asked.
    if (!SoundLoaded || !wav->samples) {
        Finish("No sound loaded: GET \"Audio file\" loads the line to take the mouth shapes from");
        return;
    }
    const char* name = OwnName(soundPath);
    std::string text = TextBesideSound(soundPath);
    char title[600];
    snprintf(title, sizeof title, "Breakdown from %s: the words of the line", name);
    // A cancelled prompt still redraws through Finish, leaving an empty status line.
    if (!PromptForText(title, "Enter starts (no words: from the sound alone), Esc cancels", &text)) {
        Finish("");
        return;
    }
    const SpeechSource sound = {wav->samples, wav->frameCount, PlatformWavLayout(*wav)};
    const LipsyncRequest request = {sound, text.c_str(), nullptr};
    char why[ReasonSize];
    char report[2 * ReasonSize];
    LipsyncJob* job = LipsyncBegin(request, why, sizeof why);
    if (!job) {
        snprintf(report, sizeof report, "Can't take the mouth shapes from %s: %s", name, why);
        Finish(report);
        return;
    }
    if (!RunWithProgress(job, name)) {
        // Nothing has been applied yet at this point, so the track is untouched.
        snprintf(report, sizeof report, "Stopped: the keys of track %d are as they were", (int)ActiveTrack);
        Finish(report);
        return;
    }
    LipsyncResult result;
    std::unique_ptr<MouthShapeMap> map(new MouthShapeMap);
    // If LipsyncEnd fails, the mouth-shape map is never loaded, so why holds the recognizer's
    // reason; otherwise it holds the map loader's reason.
    if (!LipsyncEnd(job, &result, why, sizeof why) || !LoadUserMouthShapes(*map, why, sizeof why)) {
        snprintf(report, sizeof report, "Can't take the mouth shapes from %s: %s", name, why);
        Finish(report);
        return;
    }
    LipsyncKeys keys;
    PlaceLipsyncKeys(result.phones, result.lengthMs, FrameRate, map.get(), keys);
    // The sound's frames, as far as the sound reaches at this rate.
    if (keys.lastFrame > SoundFrameCount && SoundFrameCount >= 2) {
        // Trimming happens only when the sound spans at least 2 frames. With keys to frame 130 and
        // a sound of 120 frames, keys at frames up to 120 stay and lastFrame becomes 120.
        LipsyncKeys within = keys;
        within.lastFrame = SoundFrameCount;
        within.keys.keys.clear();
        for (const BreakdownKey& k : keys.keys.keys)
            if (k.frame <= SoundFrameCount) within.keys.keys.push_back(k);
        keys = within;
    }
    // Opening and closing around the apply makes the whole replacement a single undo step.
    OpenKeyStep(StepLabel);
    ApplyLipsyncKeys(keys, ActiveTrack);
    CloseKeyStep();
    // snprintf returns the length it wanted, so each later part is appended only while n is
    // positive and still inside the buffer.
    int n = snprintf(report, sizeof report, "%zu keys from %s on track %d, frames 1 to %d, %s",
                     keys.keys.keys.size(), name, (int)ActiveTrack, keys.lastFrame,
                     result.how == PhonesAligned ? "aligned to the words" : "from the sound alone");
    if (result.note[0] && n > 0 && (size_t)n < sizeof report)
        n += snprintf(report + n, sizeof report - (size_t)n, ": %s", result.note);
    // The range only grows: an end frame of 100 with keys to frame 120 becomes 120.
    if (keys.lastFrame > FrameRange.endFrame && n > 0 && (size_t)n < sizeof report) {
        FrameRange.endFrame = keys.lastFrame;
        snprintf(report + n, sizeof report - (size_t)n, "; the range now ends at frame %d", keys.lastFrame);
    }
    Finish(report);
}
