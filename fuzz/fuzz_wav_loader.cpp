// Any bytes through the sound track's loading path, as GET "Audio file"
// takes a file: SDL's WAV decoder from memory, then the range the length
// gives, the envelope the strip draws and the playback rules over it, with a
// clock that runs over the whole sound; what the device would be told to play
// is checked. No audio device is opened.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/base/frames.h"
#include "core/base/modes.h"
#include "window/platform/sound.h"
#include "core/time/sound.h"
#include "core/time/sound_envelope.h"
#include "core/time/transport.h"

static int64_t soundMs;

static void CheckMs(int32_t ms)
{
    // What the device is told lies within the frames a range may hold.
    if (ms < 0 || ms > FrameToMs(MaxFrame + 2)) abort();
}

static void CheckSpan(const SoundSpan& span)
{
    CheckMs(span.fromMs);
    CheckMs(span.toMs);
}

static void CheckRange()
{
    const FrameRangeState& r = FrameRange;
    if (r.endFrame < 2 || r.endFrame > MaxFrame || r.startFrame < 1 || r.startFrame > r.endFrame) abort();
    if (r.currentFrame < 0 || r.currentFrame > MaxFrame) abort();
    // The range may run past the sound (its frames play in silence).
    if (SoundFrameCount < 2) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlatformWav wav;
    char why[300] = "";
    // The first byte picks the frame rate, as the SPEED menu would have.
    static const float rates[3] = {30.0f, 25.0f, 24.0f};
    FrameRate = rates[size ? data[0] % 3 : 0];
    FrameRange = {1, 1, MaxFrame};
    SoundLoaded = 0;
    SoundFrameCount = 0;
    FrameLimit = 10000;
    // The loader decodes the file's bytes in place, as it read them.
    std::vector<uint8_t> bytes(data, data + size);
    if (!PlatformDecodeWav(bytes.data(), size, &wav, why, sizeof why)) {
        if (!why[0] || wav.samples) abort();   // a refusal says why and keeps nothing
        return 0;
    }
    if (wav.frameCount <= 0 || wav.rate <= 0 || wav.frameBytes == 0 ||
        (uint64_t)wav.frameCount * wav.frameBytes > wav.byteCount || wav.lengthMs < 0)
        abort();
    // Every sample the device could be handed is inside the buffer.
    volatile uint8_t last = wav.samples[wav.frameCount * wav.frameBytes - 1];
    (void)last;
    // The envelope reads every sample frame and stays within full scale.
    static SoundEnvelopeTable envelope;
    const SampleLayout layout = {wav.sampleBits, wav.sampleFloat, wav.sampleSigned, wav.sampleBigEndian,
                                 wav.channels,   wav.rate};
    if (!BuildSoundEnvelope(wav.samples, wav.frameCount, layout, envelope, why, sizeof why)) abort();
    if (!(envelope.peak >= 0 && envelope.peak <= 1)) abort();
    for (int r = 0; r < EnvelopeRateCount; r++) {
        if (envelope.low[r].empty() || envelope.low[r].size() > MaxFrame + 1) abort();
        for (size_t f = 0; f < envelope.low[r].size(); f++)
            if (envelope.low[r][f] <= envelope.high[r][f] && (envelope.low[r][f] < -1 || envelope.high[r][f] > 1))
                abort();
    }
    soundMs = wav.lengthMs;
    const bool usable = SoundLengthUsable(wav.lengthMs, why, sizeof why);
    PlatformFreeWav(&wav);
    if (!usable) {
        if (!why[0] || SoundEndFrame(soundMs) >= 2) abort();
        return 0;
    }
    TakeLoadedSound(soundMs);
    CheckRange();
    // A sound just loaded sets the range to its own frames.
    if (FrameRange.endFrame > SoundFrameCount) abort();
    // Forward playback over the whole sound and past its end.
    // The sound's position follows the clock from where it was last started
    // and stays at its end.
    AppMode = ModePlayForward;
    StartTakeClock(FrameRange.startFrame, FrameRange.endFrame, 0);
    int64_t startedAt = 0, startedFrom = FrameToMs(FrameRange.startFrame);
    for (int64_t t = 0; t <= soundMs + 1000; t += soundMs / 50 + 1) {
        const uint32_t clockMs = t > INT32_MAX ? INT32_MAX : (uint32_t)t;
        int64_t position = startedFrom + (t - startedAt);
        if (position > soundMs) position = soundMs;
        if (AdvanceForward(clockMs, (int32_t)position)) {
            CheckSpan(SoundRangeSpan(FrameRange.currentFrame, FrameRange.endFrame));
            startedAt = t;
            startedFrom = FrameToMs(FrameRange.startFrame);
        }
        CheckRange();
    }
    SetTypedEndFrame(MaxFrame);
    CheckRange();
    SetTypedStartFrame(MaxFrame);
    CheckRange();
    CheckSpan(SoundSnippetSpan(FrameRange.endFrame));
    return 0;
}
