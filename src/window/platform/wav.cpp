// WAV decoding through SDL, from memory and without a device, so that the
// loader can be fuzzed and a file is refused before anything is replaced.
#include "window/platform/sound.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

static uint32_t ReadLe32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void WriteLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = (uint8_t)(v >> (8 * i));
}

// SDL allocates what a chunk claims before it reads it, so a short file
// that claims gigabytes would cost gigabytes. A chunk that claims more
// bytes than the file holds is cut to what it holds, which is all SDL would
// decode of it anyway. Returns 1 when that chunk is the sound data: the
// user is told, since the sound then ends early.
static int CutChunksToTheFile(uint8_t* bytes, size_t size)
{
    // SDL also reads a file whose RIFF header is missing, from "WAVE" on.
    size_t at;
    if (size >= 12 && !memcmp(bytes, "RIFF", 4) && !memcmp(bytes + 8, "WAVE", 4))
        at = 12;
    else if (size >= 4 && !memcmp(bytes, "WAVE", 4))
        at = 4;
    else
        return 0;
    while (size - at >= 8) {
        const uint32_t chunkSize = ReadLe32(bytes + at + 4);
        const size_t left = size - at - 8;
        if (chunkSize > left) {
            WriteLe32(bytes + at + 4, (uint32_t)left);
            return !memcmp(bytes + at, "data", 4);
        }
        if (chunkSize + (size_t)(chunkSize & 1) >= left)
            return 0;
        at += 8 + (size_t)chunkSize + (chunkSize & 1);
    }
    return 0;
}

bool PlatformDecodeWav(uint8_t* data, size_t size, PlatformWav* wav, char* why, size_t whySize)
{
    memset(wav, 0, sizeof *wav);
    if (size == 0) {
        snprintf(why, whySize, "the file is empty");
        return false;
    }
    if (size > INT32_MAX) {
        snprintf(why, whySize, "the file is larger than 2 GB");
        return false;
    }
    const int cut = CutChunksToTheFile(data, size);
    SDL_RWops* rw = SDL_RWFromConstMem(data, (int)size);
    if (!rw) {
        snprintf(why, whySize, "%s", SDL_GetError());
        return false;
    }
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 byteCount = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &samples, &byteCount)) {
        snprintf(why, whySize, "%s", SDL_GetError());
        return false;
    }
    const uint32_t frameBytes = (uint32_t)(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (frameBytes == 0 || spec.freq <= 0 || byteCount / frameBytes == 0) {
        SDL_FreeWAV(samples);
        snprintf(why, whySize, "it holds no sound");
        return false;
    }
    wav->samples = samples;
    wav->byteCount = byteCount;
    wav->rate = spec.freq;
    wav->channels = spec.channels;
    wav->format = spec.format;
    wav->sampleBits = SDL_AUDIO_BITSIZE(spec.format);
    wav->sampleFloat = SDL_AUDIO_ISFLOAT(spec.format) ? 1 : 0;
    wav->sampleSigned = SDL_AUDIO_ISSIGNED(spec.format) ? 1 : 0;
    wav->sampleBigEndian = SDL_AUDIO_ISBIGENDIAN(spec.format) ? 1 : 0;
    wav->frameBytes = frameBytes;
    wav->frameCount = byteCount / frameBytes;
    wav->lengthMs = wav->frameCount * 1000 / spec.freq;
    wav->cut = cut;
    return true;
}

void PlatformFreeWav(PlatformWav* wav)
{
    if (wav->samples)
        SDL_FreeWAV(wav->samples);
    memset(wav, 0, sizeof *wav);
}

SampleLayout PlatformWavLayout(const PlatformWav& wav)
{
    return {wav.sampleBits, wav.sampleFloat, wav.sampleSigned, wav.sampleBigEndian, wav.channels, wav.rate};
}
