// The sound as the recognizer hears it: 16 kHz, one channel, 16-bit, made
// from decoded samples of any rate, channel count and sample format.
//
// The decoded sound stays where it is and the converted samples are made a
// block at a time, so a long sound costs no second copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/time/sound_envelope.h"

enum { SpeechRate = 16000 };

struct SpeechSource {
    const uint8_t* samples;   // interleaved sample frames as layout says
    int64_t frameCount;
    SampleLayout layout;
};

// A windowed-sinc low-pass at the lower of the two Nyquist frequencies,
// sampled finely enough to be read at any offset between two samples.
struct Resampler {
    SpeechSource source;
    int64_t outCount;            // 16 kHz samples of the whole source
    double step;                 // source frames per 16 kHz sample
    double cutoff;               // in cycles per source frame
    int32_t halfTaps;            // source frames on either side of a point
    std::vector<float> kernel;   // kernel[i]: the filter at i / KernelSteps source frames
    float gain;                  // applied before the samples are rounded; 1 unless set
    std::vector<float> mono;     // scratch: the source frames a block reads
};

// Sets the resampler up for source. Returns false with the reason for samples
// it cannot read.
bool StartResampler(Resampler& r, const SpeechSource& source, char* why, size_t whySize);

// Samples first .. first + count - 1 of the 16 kHz sound into out, the
// channels averaged and multiplied by r.gain. Samples past the end are 0.
void ResampleSpeech(Resampler& r, int64_t first, int64_t count, int16_t* out);

// Source frames first .. first + count - 1 as one channel, -1..1 of full
// scale; frames outside the sound are 0.
void MonoValues(const SpeechSource& source, int64_t first, int64_t count, float* out);
