// WAV decoding through SDL, from memory and without a device, so that the
// loader can be fuzzed and a file is refused before anything is replaced.
#include "platform/sound.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

static uint32_t ReadLe32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// SDL decodes a cut file up to its last whole block and says nothing; the
// user is told, since the sound then ends early.
static int DataChunkCut(const uint8_t* bytes, size_t size)
{
    if (size < 12 || memcmp(bytes, "RIFF", 4) || memcmp(bytes + 8, "WAVE", 4))
        return 0;
    size_t at = 12;
    while (size - at >= 8) {
        const uint32_t chunkSize = ReadLe32(bytes + at + 4);
        const size_t left = size - at - 8;
        if (!memcmp(bytes + at, "data", 4))
            return chunkSize > left;
        if (chunkSize >= left)
            return 0;
        at += 8 + (size_t)chunkSize + (chunkSize & 1);
    }
    return 0;
}

bool PlatformDecodeWav(const void* data, size_t size, PlatformWav* wav, char* why, size_t whySize)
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
    wav->frameBytes = frameBytes;
    wav->frameCount = byteCount / frameBytes;
    wav->lengthMs = wav->frameCount * 1000 / spec.freq;
    wav->cut = DataChunkCut((const uint8_t*)data, size);
    return true;
}

void PlatformFreeWav(PlatformWav* wav)
{
    if (wav->samples)
        SDL_FreeWAV(wav->samples);
    memset(wav, 0, sizeof *wav);
}
