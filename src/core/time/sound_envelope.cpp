// The sound's envelope, in one pass over the samples: first per block of
// 1/600 s, a whole number of which makes a frame at 24, 25 and 30 frames per
// second (25, 24 and 20 blocks), then folded into each rate's frames. Block b
// holds the sample frames whose time s / rate lies in [b / 600, (b + 1) / 600),
// those from ceil(b * rate / 600) on, so a frame holds exactly the samples of
// its own time, as a pass per rate would.
#include "core/time/sound_envelope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/base/frames.h"

SoundEnvelopeTable SoundEnvelope;

void ResetSoundEnvelope() { SoundEnvelope = SoundEnvelopeTable{}; }

enum { BlocksPerSecond = 600 };

static const int32_t envelopeRates[EnvelopeRateCount] = {24, 25, 30};
static constexpr float Unset = std::numeric_limits<float>::infinity();

// The blocks that frames 0..MaxFrame need at the slowest rate.
static const int64_t MaxBlocks = (int64_t)(MaxFrame + 1) * (BlocksPerSecond / 24);

static inline int64_t FirstSampleOfBlock(int64_t b, int64_t rate)
{
    return (b * rate + BlocksPerSecond - 1) / BlocksPerSecond;
}

// Min and max of each block over every value of its sample frames; a value
// that is not a number is passed over.
template <class Read>
static void ScanBlocks(const uint8_t* samples, int64_t frameCount, const SampleLayout& layout, std::vector<float>& lo,
                       std::vector<float>& hi, Read read)
{
    const size_t valueBytes = (size_t)layout.bits / 8;
    const size_t frameBytes = valueBytes * (size_t)layout.channels;
    const int64_t blocks = (int64_t)lo.size();
    for (int64_t b = 0; b < blocks; b++) {
        const int64_t s0 = FirstSampleOfBlock(b, layout.rate);
        const int64_t s1 = std::min(FirstSampleOfBlock(b + 1, layout.rate), frameCount);
        float l = Unset, h = -Unset;
        const uint8_t* p = samples + (size_t)s0 * frameBytes;
        const uint8_t* end = samples + (size_t)s1 * frameBytes;
        for (; p < end; p += valueBytes) {
            const float v = read(p);
            l = v < l ? v : l;
            h = v > h ? v : h;
        }
        lo[b] = l;
        hi[b] = h;
    }
}

bool BuildSoundEnvelope(const uint8_t* samples, int64_t frameCount, const SampleLayout& layout,
                        SoundEnvelopeTable& out, char* why, size_t whySize)
{
    out = SoundEnvelopeTable{};
    const bool intBits = layout.bits == 8 || layout.bits == 16 || layout.bits == 32;
    if (layout.isFloat ? layout.bits != 32 : !intBits) {
        snprintf(why, whySize, "samples of %d bits%s are not read", (int)layout.bits, layout.isFloat ? " (float)" : "");
        return false;
    }
    if (layout.channels < 1 || layout.rate < 1 || frameCount < 0 || (frameCount > 0 && !samples)) {
        snprintf(why, whySize, "the sound has no sample frames to read");
        return false;
    }
    // The blocks up to the one that holds the last sample frame.
    const int64_t wanted = frameCount > 0 ? (frameCount - 1) * BlocksPerSecond / layout.rate + 1 : 0;
    std::vector<float> lo((size_t)std::min(wanted, MaxBlocks)), hi(lo.size());

    const int bytes = layout.bits / 8;
    const bool big = layout.bigEndian != 0;
    if (layout.isFloat) {
        ScanBlocks(samples, frameCount, layout, lo, hi, [big](const uint8_t* p) {
            const uint32_t bits = ReadSampleBits(p, 4, big);
            float v;
            memcpy(&v, &bits, 4);
            // What a device plays of a float beyond full scale is full scale.
            return v != v ? std::numeric_limits<float>::quiet_NaN() : std::clamp(v, -1.0f, 1.0f);
        });
    } else {
        // Signed values as they are; unsigned ones with silence (half of the
        // range) moved to 0; both over full scale.
        const float scale = 1.0f / (float)(1u << (layout.bits - 1));
        const uint32_t signBit = 1u << (layout.bits - 1);
        const bool isSigned = layout.isSigned != 0;
        ScanBlocks(samples, frameCount, layout, lo, hi, [=](const uint8_t* p) {
            const uint32_t u = ReadSampleBits(p, bytes, big);
            const int64_t v = isSigned ? (int64_t)(u ^ signBit) - (int64_t)signBit : (int64_t)u - (int64_t)signBit;
            return (float)v * scale;
        });
    }

    float peak = 0;
    for (size_t b = 0; b < lo.size(); b++)
        if (lo[b] <= hi[b]) peak = std::max(peak, std::max(-lo[b], hi[b]));
    out.peak = peak;
    for (int r = 0; r < EnvelopeRateCount; r++) {
        const int64_t perFrame = BlocksPerSecond / envelopeRates[r];
        const int64_t frames = std::min<int64_t>(((int64_t)lo.size() + perFrame - 1) / perFrame, MaxFrame + 1);
        out.low[r].assign((size_t)frames, Unset);
        out.high[r].assign((size_t)frames, -Unset);
        for (int64_t b = 0; b < frames * perFrame && b < (int64_t)lo.size(); b++) {
            float& l = out.low[r][(size_t)(b / perFrame)];
            float& h = out.high[r][(size_t)(b / perFrame)];
            l = std::min(l, lo[(size_t)b]);
            h = std::max(h, hi[(size_t)b]);
        }
    }
    return true;
}

bool EnvelopeAtFrame(int32_t frame, float rate, float* low, float* high)
{
    const SoundEnvelopeTable& e = SoundEnvelope;
    int r = 0;
    while (r < EnvelopeRateCount && (float)envelopeRates[r] != rate) r++;
    if (r == EnvelopeRateCount || e.peak <= 0 || frame < 0 || (size_t)frame >= e.low[r].size())
        return false;
    const float l = e.low[r][(size_t)frame], h = e.high[r][(size_t)frame];
    if (!(l <= h))
        return false;   // no sample falls in the frame (a sound slower than the frame rate)
    *low = l / e.peak;
    *high = h / e.peak;
    return true;
}
