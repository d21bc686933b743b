// A/V sync soak: the real window plays the demo head in a loop against a
// sound under whatever audio driver SDL gives (run it with the dummy driver
// to need no sound card) for the given number of seconds, and reports how
// many frames a second it showed, how far each shown frame was from the
// sound's position when it was shown, and how much resident memory grew. It
// passes when no frame is shown ahead of its sound or more than one frame
// behind, at least 29.5 frames a second are shown at 30 frames/s, and memory
// grows by less than 1 MB. Not a Google Benchmark: run it through
// bench/av_soak.sh.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/base/status.h"
#include "window/platform/platform.h"
#include "window/platform/sound.h"
#include "core/time/sound.h"
#include "window/steps/sound_track.h"
#include "core/time/transport.h"
#include "window/steps/transport_steps.h"
#include "window/steps/commands.h"
#include "window/shell/input.h"
#include "window/shell/window.h"

static long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (!line.compare(0, 6, "VmRSS:")) return atol(line.c_str() + 6);
    return -1;
}

// A WAV of the given seconds: 22050 Hz, 16-bit mono, a quiet tone.
static std::string WriteSoundFile(const char* folder, int seconds)
{
    const std::string path = std::string(folder) + "/soak.wav";
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return "";
    const unsigned rate = 22050, frames = rate * (unsigned)seconds, data = frames * 2;
    auto put = [&](unsigned v, int bytes) { for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f); };
    fwrite("RIFF", 1, 4, f), put(36 + data, 4), fwrite("WAVEfmt ", 1, 8, f);
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    fwrite("data", 1, 4, f), put(data, 4);
    for (unsigned i = 0; i < frames; i++) put((unsigned)(short)(2000 * ((i / 50) % 2 ? 1 : -1)), 2);
    fclose(f);
    return path;
}

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? atoi(argv[1]) : 1800;
    const int soundSeconds = argc > 2 ? atoi(argv[2]) : 60;
    char folder[] = "/tmp/tavrin-soak-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    setenv("XDG_CACHE_HOME", folder, 1);
    if (!OpenWindow(800, 600)) return 1;
    if (!LoadDemoAtStart()) {
        fprintf(stderr, "soak: %s\n", statusText);
        return 1;
    }
    char report[600];
    if (!LoadSoundFile(WriteSoundFile(folder, soundSeconds).c_str(), report, sizeof report)) {
        fprintf(stderr, "soak: %s\n", report);
        return 1;
    }
    StartPlayForward();
    printf("soak: %s, driver %s, %d s\n", report, PlatformSoundDriver(), seconds);

    long shown = 0, lagHist[4] = {0, 0, 0, 0}, wraps = 0, ahead = 0;
    int worstLag = 0;
    int32_t last = FrameRange.currentFrame;
    long rssStart = -1, rssPeak = 0;
    const uint32_t start = PlatformTicks(), end = start + (uint32_t)seconds * 1000;
    uint32_t nextReport = start + 60000;
    while (PlatformTicks() < end) {
        if (PumpOneEvent(true) == PumpQuit) break;
        if (FrameRange.currentFrame == last) continue;
        // A frame was just shown: where is the sound now?
        const int32_t heard = ShownFrame(FrameAtMs(SoundPositionMs()));
        const int32_t f = FrameRange.currentFrame;
        if (f < last) wraps++;
        last = f;
        shown++;
        const int lag = heard - f;
        if (lag < 0 && f != FrameRange.startFrame) ahead++;
        if (f != FrameRange.startFrame) {
            if (lag >= 0 && lag <= 2) lagHist[lag]++;
            else lagHist[3]++;
            if (lag > worstLag) worstLag = lag;
            if (lag < 0 || lag > 1)
                printf("soak: at %.3f s frame %d shown while the sound was at frame %d\n",
                       (PlatformTicks() - start) / 1000.0, f, heard);
        }
        const uint32_t now = PlatformTicks();
        if (rssStart < 0 && now - start > 10000) rssStart = ResidentKb();
        const long rss = ResidentKb();
        if (rss > rssPeak) rssPeak = rss;
        if (now >= nextReport) {
            printf("soak: %u s, %ld frames shown, %ld wraps, lag 0: %ld, 1: %ld, 2: %ld, more or ahead: %ld, rss %ld kB\n",
                   (now - start) / 1000, shown, wraps, lagHist[0], lagHist[1], lagHist[2], lagHist[3], rss);
            fflush(stdout);
            nextReport += 60000;
        }
    }
    const long rssEnd = ResidentKb();
    StopPlayback();
    const long rssStopped = ResidentKb();
    printf("soak: done: %ld frames shown in %d s (%.1f a second), %ld wraps\n", shown, seconds,
           (double)shown / seconds, wraps);
    printf("soak: shown frame behind the sound by 0 frames: %ld, 1: %ld, 2: %ld, more or ahead: %ld (ahead %ld); worst %d\n",
           lagHist[0], lagHist[1], lagHist[2], lagHist[3], ahead, worstLag);
    printf("soak: resident memory after 10 s %ld kB, at the end of playing %ld kB (growth %ld kB), peak %ld kB, "
           "after the stop %ld kB\n", rssStart, rssEnd, rssEnd - rssStart, rssPeak, rssStopped);
    CloseWindow();
    std::string command = std::string("rm -rf '") + folder + "'";
    if (system(command.c_str())) {}
    const bool inSync = lagHist[2] == 0 && lagHist[3] == 0 && ahead == 0;
    const bool lean = rssEnd - rssStart < 1024;
    const bool everyFrame = (double)shown / seconds >= 29.5 * FrameRate / 30.0;
    printf("soak: %s\n", inSync && lean && everyFrame ? "PASS" : "FAIL");
    return inSync && lean && everyFrame ? 0 : 1;
}
