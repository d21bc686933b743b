// WAV files made by the tests: a header for any format, a quiet saw, or the
// 16-bit samples a test chose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavFormat {
    uint16_t tag;        // 1 PCM, 3 float, 6 A-law, 7 µ-law
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};

inline void Put16(std::string& s, uint32_t v) { s += (char)(v & 255), s += (char)(v >> 8 & 255); }
inline void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

// The RIFF header up to the data chunk's size, which states dataClaim.
inline std::string WavHeader(const WavFormat& f, uint32_t dataClaim)
{
    const uint32_t block = f.channels * (f.bits / 8);
    std::string s = "RIFF";
    Put32(s, 36 + dataClaim);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, f.tag);
    Put16(s, f.channels);
    Put32(s, f.rate);
    Put32(s, f.rate * block);
    Put16(s, block);
    Put16(s, f.bits);
    s += "data";
    Put32(s, dataClaim);
    return s;
}

// A WAV file of `frames` sample frames of a quiet saw; dataClaim, when not 0,
// is the data size the header states instead of the true one.
inline std::string WavBytes(const WavFormat& f, uint32_t frames, uint32_t dataClaim = 0)
{
    const uint32_t dataSize = frames * f.channels * (f.bits / 8);
    std::string data(dataSize, '\0');
    for (uint32_t i = 0; i < dataSize; i++) data[i] = (char)(f.tag == 3 ? 0 : (i * 7) & 0x1F);
    return WavHeader(f, dataClaim ? dataClaim : dataSize) + data;
}

// Mono 16-bit PCM of the given samples.
inline std::string Wav16(uint32_t rate, const std::vector<int16_t>& samples)
{
    std::string s = WavHeader({1, 1, rate, 16}, (uint32_t)samples.size() * 2);
    for (int16_t v : samples) Put16(s, (uint16_t)v);
    return s;
}
