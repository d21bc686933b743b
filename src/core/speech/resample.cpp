/*
 * Makes the recognizer's 16 kHz, one-channel, 16-bit sound from the decoded samples, a block at a
 * time. StartResampler checks the layout, then works out the step, the output count and a table of
 * a Kaiser-windowed sinc low-pass. ResampleSpeech must come after it: each block reads the source
 * frames it touches into the reused mono scratch through MonoValues, then filters every output
 * point from them.
 */
#include "core/speech/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The kernel is tabulated 64 times per source frame and read between entries by linear
// interpolation.
static constexpr int KernelSteps = 64;
static constexpr double ZeroCrossings = 12, OutRate = SpeechRate;

static inline float ReadValue(const uint8_t* p, const SampleLayout& l)
{
    const int bytes = l.bits / 8;
    const uint32_t u = ReadSampleBits(p, bytes, l.bigEndian != 0);
    if (l.isFloat) {
        float f;
        std::memcpy(&f, &u, sizeof f);
        return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f;
    }
    const double full = (double)((uint64_t)1 << (l.bits - 1));
    if (!l.isSigned) return (float)(((double)u - full) / full);
    // XOR with the sign bit gives offset binary, and subtracting full gives the signed value:
    // 16-bit 0xFFFF becomes 0x7FFF, and 32767 - 32768 = -1.
    const int64_t s = (int64_t)(u ^ ((uint64_t)1 << (l.bits - 1))) - (int64_t)full;
    return (float)((double)s / full);
}

void MonoValues(const SpeechSource& source, int64_t first, int64_t count, float* out)
{
    const SampleLayout& l = source.layout;
    const size_t valueBytes = (size_t)l.bits / 8;
    const size_t frameBytes = valueBytes * (size_t)l.channels;
    const float share = 1.0f / (float)l.channels;
    for (int64_t k = 0; k < count; k++) {
        const int64_t f = first + k;
        // Frames outside the sound read as 0, so a block may ask for halfTaps frames before the
        // start or past the end.
        if (f < 0 || f >= source.frameCount) {
            out[k] = 0;
            continue;
        }
        const uint8_t* p = source.samples + (size_t)f * frameBytes;
        float sum = 0;
        for (int c = 0; c < l.channels; c++, p += valueBytes) sum += ReadValue(p, l);
        out[k] = sum * share;
    }
}

// Sums the series of ((x/2)^k / k!)^2, stopping once a term is below 1e-12 of the sum or after 39
// terms.
static double BesselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; k++) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

bool StartResampler(Resampler& r, const SpeechSource& source, char* why, size_t whySize)
{
    const SampleLayout& l = source.layout;
    const bool intBits = l.bits == 8 || l.bits == 16 || l.bits == 24 || l.bits == 32;
    if (l.isFloat ? l.bits != 32 : !intBits) {
        snprintf(why, whySize, "samples of %d bits%s are not read", (int)l.bits, l.isFloat ? " (float)" : "");
        return false;
    }
    if (l.channels < 1 || l.rate < 1 || source.frameCount <= 0 || !source.samples) {
        snprintf(why, whySize, "it holds no sound");
        return false;
    }
    r.source = source;
    r.step = (double)l.rate / OutRate;
    r.gain = 1.0f;
    // Truncated: 44100 frames at 44100 Hz give a step of 2.75625 and 16000 samples.
    r.outCount = (int64_t)std::floor((double)source.frameCount / r.step);
    // A little below the lower Nyquist frequency, so the transition band
    // folds nothing back into what the recognizer hears.
    r.cutoff = 0.5 * std::min(1.0, 1.0 / r.step) * 0.92;
    // At 48 kHz: step 3, cutoff 0.5 * (1/3) * 0.92 ≈ 0.1533, so halfTaps = ceil(12 / 0.3067) = 40.
    r.halfTaps = (int32_t)std::ceil(ZeroCrossings / (2 * r.cutoff));
    // Two spare entries keep kernel[i + 1] inside the table; entries at or past halfTaps stay 0.
    const size_t size = (size_t)r.halfTaps * KernelSteps + 2;
    r.kernel.assign(size, 0.0f);
    const double beta = 8.0, norm = BesselI0(beta);
    for (size_t i = 0; i < size; i++) {
        const double x = (double)i / (double)KernelSteps;
        const double ratio = x / r.halfTaps;
        if (ratio >= 1) break;
        const double arg = 2 * M_PI * r.cutoff * x;
        const double sinc = x == 0 ? 1.0 : std::sin(arg) / arg;
        // The factor 2 * cutoff makes the taps sum to about 1, so the filter passes low
        // frequencies at their own level.
        r.kernel[i] = (float)(2 * r.cutoff * sinc * BesselI0(beta * std::sqrt(1 - ratio * ratio)) / norm);
    }
    return true;
}

void ResampleSpeech(Resampler& r, int64_t first, int64_t count, int16_t* out)
{
    if (count <= 0) return;
    // One frame of margin beyond the taps on either side of the block.
    const int64_t from = (int64_t)std::floor((double)first * r.step) - r.halfTaps - 1;
    const int64_t to = (int64_t)std::ceil((double)(first + count) * r.step) + r.halfTaps + 1;
    r.mono.resize((size_t)(to - from));
    MonoValues(r.source, from, to - from, r.mono.data());
    const bool same = r.step == 1.0;
    for (int64_t k = 0; k < count; k++) {
        const int64_t n = first + k;
        double v = 0;
        if (n < r.outCount) {
            if (same) {
                v = r.mono[(size_t)(n - from)];
            } else {
                const double t = (double)n * r.step;
                const int64_t centre = (int64_t)std::floor(t);
                // The 2 * halfTaps source frames nearest t.
                for (int64_t j = centre - r.halfTaps + 1; j <= centre + r.halfTaps; j++) {
                    const double x = std::fabs(t - (double)j) * (double)KernelSteps;
                    const size_t i = (size_t)x;
                    if (i + 1 >= r.kernel.size()) continue;
                    const double frac = x - (double)i;
                    const double h = r.kernel[i] + (r.kernel[i + 1] - r.kernel[i]) * frac;
                    v += h * r.mono[(size_t)(j - from)];
                }
            }
        }
        // Rounding then clamping makes a gain above 1 saturate at the 16-bit limits instead of
        // wrapping.
        const double scaled = std::round(v * r.gain * 32767.0);
        out[k] = (int16_t)std::clamp(scaled, -32768.0, 32767.0);
    }
}
