// Lines spoken by espeak-ng for the lip-sync tests, with the time at which
// the synthesizer starts each phoneme: a recording whose truth is known.
#pragma once

#include <espeak-ng/speak_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct SpokenLine {
    std::vector<int16_t> samples;
    int rate = 0;
    std::vector<std::pair<int, std::string>> phonemes;   // start in ms, espeak-ng's name
    int LengthMs() const { return rate ? (int)((int64_t)samples.size() * 1000 / rate) : 0; }
    // Where phoneme i ends: where the next one starts.
    int EndMs(size_t i) const { return i + 1 < phonemes.size() ? phonemes[i + 1].first : LengthMs(); }
};

inline int CollectSpoken(short* wav, int n, espeak_EVENT* events)
{
    SpokenLine* line = events ? (SpokenLine*)events->user_data : nullptr;
    for (espeak_EVENT* e = events; e && e->type != espeakEVENT_LIST_TERMINATED; e++)
        if (e->type == espeakEVENT_PHONEME)
            line->phonemes.push_back({e->audio_position, std::string(e->id.string, strnlen(e->id.string, 8))});
    if (line && wav && n > 0) line->samples.insert(line->samples.end(), wav, wav + n);
    return 0;
}

inline SpokenLine Speak(const char* text, const char* voice = "en-us", int wordsPerMinute = 150)
{
    SpokenLine line;
    line.rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
    if (line.rate <= 0) return line;
    espeak_SetSynthCallback(CollectSpoken);
    espeak_SetVoiceByName(voice);
    espeak_SetParameter(espeakRATE, wordsPerMinute, 0);
    espeak_Synth(text, strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, &line);
    espeak_Synchronize();
    return line;
}

// As a 16-bit mono WAV file.
inline bool WriteSpokenWav(const std::string& path, const SpokenLine& line)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    auto put = [f](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) fputc((int)(v >> (8 * i)) & 255, f);
    };
    const uint32_t data = (uint32_t)(line.samples.size() * 2);
    fwrite("RIFF", 1, 4, f);
    put(36 + data, 4);
    fwrite("WAVEfmt ", 1, 8, f);
    put(16, 4), put(1, 2), put(1, 2), put((uint32_t)line.rate, 4), put((uint32_t)line.rate * 2, 4), put(2, 2), put(16, 2);
    fwrite("data", 1, 4, f);
    put(data, 4);
    for (int16_t s : line.samples) put((uint16_t)s, 2);
    return fclose(f) == 0;
}
