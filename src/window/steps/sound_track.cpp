// The sound track as the window loads and plays it. The decoding and the
// device are the platform's; the range a length gives and the times a range
// plays are the core's (core/time/sound.h).
#include "window/steps/sound_track.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "core/base/file_io.h"
#include "core/base/reasons.h"
#include "core/base/frames.h"
#include "core/base/status.h"
#include "core/time/sound.h"
#include "core/time/sound_envelope.h"
#include "window/draw/boxes.h"
#include "window/draw/file_dialog.h"
#include "window/platform/sound.h"
#include "window/screen/screen.h"

// Size of the buffer that receives the path chosen in the dialog.
enum { DialogNameSize = 500 };

static const FileDialogRequest openAudioDialog = {
    "Open Audio File", "Wave WAV files *.wav", "*.wav", "wav", 1, 0};

static const char* OwnName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The file's bytes are freed as soon as they are decoded. A sound whose length fails the usability
// check frees its decoded samples before the report is written.
bool LoadSoundFile(const char* path, char* report, size_t reportSize)
{
    const char* name = OwnName(path);
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    char why[ReasonSize];
    PlatformWav wav;
    if (!ReadWholeFile(path, bytes, size, why, sizeof why) ||
        !PlatformDecodeWav(bytes.get(), size, &wav, why, sizeof why)) {
        snprintf(report, reportSize, "Can't play %s: %s", name, why);
        return false;
    }
    bytes.reset();
    if (!SoundLengthUsable(wav.lengthMs, why, sizeof why)) {
        PlatformFreeWav(&wav);
        snprintf(report, reportSize, "Can't play %s: %s", name, why);
        return false;
    }
    // The envelope is made while the samples are ours; the strip draws from it.
    const SampleLayout layout = PlatformWavLayout(wav);
    // The envelope is built into a local and swapped in only after the device is opened. An
    // envelope failure only adds a note to the report and never stops the load.
    SoundEnvelopeTable envelope;
    char envelopeWhy[ReasonSize] = "";
    BuildSoundEnvelope(wav.samples, wav.frameCount, layout, envelope, envelopeWhy, sizeof envelopeWhy);
    // The length and cut flag are read before wav is handed to PlatformSoundOpen.
    const int64_t lengthMs = wav.lengthMs;
    const int cut = wav.cut;
    PlatformSoundOpen(&wav);
    std::swap(SoundEnvelope, envelope);
    TakeLoadedSound(lengthMs);
    snprintf(soundPath, sizeof soundPath, "%s", path);
    // Read after TakeLoadedSound, so the report shows the range that the sound's length set.
    const int32_t soundEnd = FrameRange.endFrame;
    int n = snprintf(report, reportSize, "Loaded %s: %.2f s, frames 1 to %d", name, (double)lengthMs / 1000.0,
                     (int)soundEnd);
    // The sound's length in frames is compared with MaxFrame + 1; for example, 10 s at 30 frames
    // per second is 300 frames.
    if (n > 0 && (size_t)n < reportSize && (double)lengthMs * (double)FrameRate / 1000.0 > (double)MaxFrame + 1)
        n += snprintf(report + n, reportSize - (size_t)n, " (the sound goes on past the last frame, %d)", MaxFrame);
    if (n > 0 && (size_t)n < reportSize && cut)
        n += snprintf(report + n, reportSize - (size_t)n, "; the file ends before its sound data does");
    if (n > 0 && (size_t)n < reportSize && envelopeWhy[0])
        snprintf(report + n, reportSize - (size_t)n, "; no waveform: %s", envelopeWhy);
    return true;
}

bool LoadSoundTrack()
{
    char name[DialogNameSize];
    char report[ReasonSize] = "";
    bool loaded = true;
    // A cancelled dialog leaves loaded true, so only a failed load or a dialog refusal returns
    // false.
    if (RunFileDialog(openAudioDialog, name, sizeof name)) {
        ShowStatusNow("loading %s.", name);
        loaded = LoadSoundFile(name, report, sizeof report);
    }
    LayoutButtonPanel();
    FullRedraw();
    // A dialog refusal replaces the load's report on the status line.
    if (FileDialogRefusal()[0])
        ShowStatusNow("%s", FileDialogRefusal());
    else if (report[0])
        ShowStatusNow("%s", report);
    return loaded && !FileDialogRefusal()[0];
}

// ---------------------------------------------------------------------------
// Playing

const SoundDevice PlatformSoundDevice = {PlatformSoundStop, PlatformSoundSeek, PlatformSoundPlayTo,
                                         PlatformSoundPositionMs};
// A modifiable copy of the platform's functions; every play, stop, seek and position call goes
// through it.
SoundDevice soundDevice = PlatformSoundDevice;

void StopSound()
{
    if (SoundLoaded)
        soundDevice.stop();
}

void PlaySoundRange(int32_t fromFrame, int32_t toFrame)
{
    if (!SoundLoaded)
        return;
    // The core turns the frame range into milliseconds; the device seeks to the start, then plays
    // up to the end.
    const SoundSpan span = SoundRangeSpan(fromFrame, toFrame);
    soundDevice.seek(span.fromMs);
    soundDevice.playTo(span.toMs);
}

void PlaySoundSnippet(int32_t frame)
{
    if (!SoundLoaded)
        return;
    const SoundSpan span = SoundSnippetSpan(frame);
    soundDevice.seek(span.fromMs);
    soundDevice.playTo(span.toMs);
}

void SeekSound(int32_t frame)
{
    // Only moves the position; nothing starts playing.
    if (SoundLoaded)
        soundDevice.seek(FrameToMs(frame));
}

int32_t SoundPositionMs()
{
    // Without a loaded sound the position reads 0 ms.
    return SoundLoaded ? soundDevice.positionMs() : 0;
}
