// The sound's envelope per frame: every sample layout the decoder hands over,
// the frame a sample's time falls in at each rate, channels, the end of the
// sound and the last frame, and what the strip is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/base/frames.h"
#include "core/time/sound_envelope.h"

namespace {

enum { At24 = 0, At25 = 1, At30 = 2 };

// Values in -1..1 encoded as layout says, interleaved as given.
std::vector<uint8_t> Encode(const std::vector<float>& values, const SampleLayout& layout)
{
    std::vector<uint8_t> out;
    const int bytes = layout.bits / 8;
    for (float v : values) {
        uint32_t u;
        if (layout.isFloat) {
            memcpy(&u, &v, 4);
        } else {
            const double full = std::ldexp(1.0, layout.bits - 1);
            const int64_t i = std::min<int64_t>((int64_t)std::lround(v * full), (int64_t)full - 1);
            u = (uint32_t)(layout.isSigned ? i : i + (int64_t)full);
        }
        for (int k = 0; k < bytes; k++) {
            const int shift = layout.bigEndian ? 8 * (bytes - 1 - k) : 8 * k;
            out.push_back((uint8_t)(u >> shift));
        }
    }
    return out;
}

SoundEnvelopeTable Build(const std::vector<float>& values, const SampleLayout& layout)
{
    const std::vector<uint8_t> bytes = Encode(values, layout);
    SoundEnvelopeTable table;
    char why[200] = "";
    EXPECT_TRUE(BuildSoundEnvelope(bytes.data(), (int64_t)values.size() / layout.channels, layout, table, why,
                                   sizeof why))
        << why;
    return table;
}

// A sample rate of 30: at 30 frames per second each frame holds one sample.
TEST(SoundEnvelope, EveryLayoutOfTheDecoderReadsTheSameValues)
{
    const std::vector<float> values = {-0.5f, 0.25f, 0.75f, -1.0f, 0.0f};
    const SampleLayout layouts[] = {
        {8, 0, 0, 0, 1, 30},  {8, 0, 1, 0, 1, 30},  {16, 0, 1, 0, 1, 30}, {16, 0, 1, 1, 1, 30},
        {16, 0, 0, 0, 1, 30}, {32, 0, 1, 0, 1, 30}, {32, 0, 1, 1, 1, 30}, {32, 1, 1, 0, 1, 30},
        {32, 1, 1, 1, 1, 30},
    };
    for (const SampleLayout& layout : layouts) {
        SCOPED_TRACE(::testing::Message() << layout.bits << " bits, float " << layout.isFloat << ", signed "
                                          << layout.isSigned << ", big-endian " << layout.bigEndian);
        const SoundEnvelopeTable t = Build(values, layout);
        ASSERT_EQ(t.low[At30].size(), values.size());
        for (size_t f = 0; f < values.size(); f++) {
            EXPECT_EQ(t.low[At30][f], values[f]) << "frame " << f;
            EXPECT_EQ(t.high[At30][f], values[f]) << "frame " << f;
        }
        EXPECT_EQ(t.peak, 1.0f);
    }
}

// A sample belongs to the frame its time falls in: playback shows frame f
// from f / rate seconds on. At 8000 samples per second frame 1 begins at
// sample 333.33 (24), 320 (25) and 266.67 (30).
TEST(SoundEnvelope, ASampleCountsInTheFrameOfItsTimeAtEachRate)
{
    struct Case {
        int sample;
        int frame[EnvelopeRateCount];
    } cases[] = {
        {0, {0, 0, 0}},     {266, {0, 0, 0}},     {267, {0, 0, 1}},   {319, {0, 0, 1}},
        {320, {0, 1, 1}},   {333, {0, 1, 1}},     {334, {1, 1, 1}},   {7999, {23, 24, 29}},
        {8000, {24, 25, 30}},
    };
    const SampleLayout layout = {16, 0, 1, 0, 1, 8000};
    for (const Case& c : cases) {
        std::vector<float> values(8400, 0.0f);
        values[(size_t)c.sample] = 0.5f;
        const SoundEnvelopeTable t = Build(values, layout);
        for (int r = 0; r < EnvelopeRateCount; r++)
            for (size_t f = 0; f < t.high[r].size(); f++)
                EXPECT_EQ(t.high[r][f], (int)f == c.frame[r] ? 0.5f : 0.0f)
                    << "sample " << c.sample << ", rate index " << r << ", frame " << f;
    }
}

TEST(SoundEnvelope, ChannelsShareTheFrameAndTheSoundEndsWithItsLastFrame)
{
    // Stereo at 60 samples a second: two sample frames per frame at 30, the
    // third frame half full.
    const SampleLayout stereo = {16, 0, 1, 0, 2, 60};
    const SoundEnvelopeTable t = Build({0.5f, -0.25f, 0.125f, 0.0f, -0.75f, 0.25f, 0, 0, 0.25f, 0.25f}, stereo);
    ASSERT_EQ(t.low[At30].size(), 3u);
    EXPECT_EQ(t.low[At30][0], -0.25f);
    EXPECT_EQ(t.high[At30][0], 0.5f);
    EXPECT_EQ(t.low[At30][1], -0.75f);
    EXPECT_EQ(t.high[At30][1], 0.25f);
    EXPECT_EQ(t.low[At30][2], 0.25f);
    EXPECT_EQ(t.high[At30][2], 0.25f);
    EXPECT_EQ(t.peak, 0.75f);
    EXPECT_EQ(t.low[At24].size(), 2u) << "the fifth sample frame (1/15 s) is still in frame 1 at 24";

    // A sound longer than the last frame keeps frames 0..9999 at every rate.
    const SampleLayout slow = {8, 0, 0, 0, 1, 30};
    const std::vector<float> longSound((size_t)(MaxFrame + 2) * 30 / 24 + 100, 0.5f);
    const SoundEnvelopeTable all = Build(longSound, slow);
    for (int r = 0; r < EnvelopeRateCount; r++) EXPECT_EQ(all.low[r].size(), (size_t)MaxFrame + 1) << r;
}

// A float that is not a number adds nothing; one beyond full scale is full scale.
TEST(SoundEnvelope, FloatsOutsideFullScaleAreFullScaleAndNotANumberIsPassedOver)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const SoundEnvelopeTable t = Build({nan, 0.5f, 3.0f, -inf, nan, nan}, {32, 1, 1, 0, 2, 60});
    ASSERT_EQ(t.low[At30].size(), 2u);
    EXPECT_EQ(t.low[At30][0], -1.0f);
    EXPECT_EQ(t.high[At30][0], 1.0f);
    EXPECT_FALSE(t.low[At30][1] <= t.high[At30][1]) << "a frame of nothing but NaN holds no sample";
}

TEST(SoundEnvelope, LayoutsItCannotReadAreRefusedWithAReason)
{
    const uint8_t bytes[8] = {};
    for (const SampleLayout& layout :
         {SampleLayout{24, 0, 1, 0, 1, 8000}, SampleLayout{16, 1, 1, 0, 1, 8000}, SampleLayout{16, 0, 1, 0, 0, 8000},
          SampleLayout{16, 0, 1, 0, 1, 0}}) {
        SoundEnvelopeTable t;
        t.peak = 1;
        char why[200] = "";
        EXPECT_FALSE(BuildSoundEnvelope(bytes, 2, layout, t, why, sizeof why));
        EXPECT_NE(why[0], 0);
        EXPECT_EQ(t.peak, 0.0f);
        EXPECT_TRUE(t.low[At30].empty());
    }
}

// What the strip reads: scaled to the loudest frame, at the rate in force.
TEST(SoundEnvelope, TheStripIsGivenTheFrameAtTheRateScaledToThePeak)
{
    const SoundEnvelopeTable saved = SoundEnvelope;
    SoundEnvelope = Build({0.125f, -0.25f, 0.5f, 0.0f}, {16, 0, 1, 0, 1, 30});
    float low = 9, high = 9;
    ASSERT_TRUE(EnvelopeAtFrame(2, 30.0f, &low, &high));
    EXPECT_FLOAT_EQ(low, 1.0f);
    EXPECT_FLOAT_EQ(high, 1.0f);
    ASSERT_TRUE(EnvelopeAtFrame(1, 30.0f, &low, &high));
    EXPECT_FLOAT_EQ(low, -0.5f);
    ASSERT_TRUE(EnvelopeAtFrame(0, 25.0f, &low, &high)) << "samples 0 and 1 are in frame 0 at 25";
    EXPECT_FLOAT_EQ(low, -0.5f);
    EXPECT_FLOAT_EQ(high, 0.25f);
    EXPECT_FALSE(EnvelopeAtFrame(4, 30.0f, &low, &high)) << "past the sound";
    EXPECT_FALSE(EnvelopeAtFrame(-1, 30.0f, &low, &high));
    EXPECT_FALSE(EnvelopeAtFrame(1, 29.97f, &low, &high)) << "no envelope at another rate";
    SoundEnvelope = Build({0, 0, 0}, {16, 0, 1, 0, 1, 30});
    EXPECT_FALSE(EnvelopeAtFrame(1, 30.0f, &low, &high)) << "a silent sound shows nothing";
    SoundEnvelope = saved;
}

}  // namespace
