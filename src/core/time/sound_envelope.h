// The sound track's envelope: per frame, the lowest and highest sample of the
// frame's time over every channel. It is worked out once when a sound is
// loaded, for each of the three frame rates, so the phoneme strip draws the
// sound under its keys without touching a sample, and a SPEED change needs no
// new pass over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// How decoded samples are held: interleaved sample frames of `channels`
// values each.
struct SampleLayout {
    int32_t bits;        // 8, 16 or 32 bits per value
    int32_t isFloat;     // 32-bit IEEE floats
    int32_t isSigned;    // integers: signed, or unsigned with silence halfway up
    int32_t bigEndian;
    int32_t channels;
    int32_t rate;        // sample frames per second
};

// The bits of one stored value of `bytes` bytes, in the byte order given.
inline uint32_t ReadSampleBits(const uint8_t* p, int bytes, bool bigEndian)
{
    uint32_t v = 0;
    if (bigEndian)
        for (int i = 0; i < bytes; i++) v = v << 8 | p[i];
    else
        for (int i = bytes - 1; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

enum { EnvelopeRateCount = 3 };   // 24, 25 and 30 frames per second, in that order

// Frame f of rate r covers the sample frames of [f / r, (f + 1) / r) seconds,
// the frame that playback shows while the sound is there; frames 0..9999.
// Values are scaled to -1..1 of full scale.
struct SoundEnvelopeTable {
    std::vector<float> low[EnvelopeRateCount];    // indexed by frame
    std::vector<float> high[EnvelopeRateCount];
    float peak;    // the largest magnitude of any frame; 0 for a silent sound
};

// The envelope of the sound that is loaded: replaced by every sound that
// loads, empty until the first.
extern SoundEnvelopeTable SoundEnvelope;
// Start: no sound, no envelope.
void ResetSoundEnvelope();

// Builds the envelope of frameCount sample frames held as layout says into
// out. Returns false with the reason in why for a layout it cannot read (out
// is then empty).
bool BuildSoundEnvelope(const uint8_t* samples, int64_t frameCount, const SampleLayout& layout,
                        SoundEnvelopeTable& out, char* why, size_t whySize);

// The envelope of the loaded sound at frame f and the frame rate, divided by
// its peak so the loudest frame reaches -1 or 1. False where there is nothing
// to show: a frame outside the sound, a silent sound, no sound, or a rate
// other than 24, 25 or 30.
bool EnvelopeAtFrame(int32_t frame, float rate, float* low, float* high);
