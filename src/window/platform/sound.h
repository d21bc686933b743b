// The sound track's audio: WAV files decoded by SDL and played on an SDL
// audio device, with positions in milliseconds from the start of the sound.
//
// The position is counted from the sample frames the device has taken from
// us, so the picture that follows it cannot drift from what is heard. With
// no sound card SDL's "dummy" driver takes samples at the true rate; when not
// even that opens, a clock stands in for the device, so time still runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/time/sound_envelope.h"

// A WAV file decoded into samples the device can play as they are.
struct PlatformWav {
    uint8_t* samples;      // interleaved, in SDL's format below; null when empty
    uint32_t byteCount;
    int32_t rate;          // sample frames per second
    int32_t channels;
    uint16_t format;       // an SDL_AudioFormat, also described by the four below
    int32_t sampleBits;    // 8, 16 or 32 bits per value
    int32_t sampleFloat;   // 1: IEEE floats
    int32_t sampleSigned;  // 1: signed integers (0: unsigned, 128 is silence for 8 bits)
    int32_t sampleBigEndian;
    uint32_t frameBytes;   // bytes of one sample frame (all channels)
    int64_t frameCount;
    int64_t lengthMs;      // frameCount * 1000 / rate, truncated
    int32_t cut;           // 1 when the data chunk claims more bytes than the file holds
};

// Decodes a WAV file held in memory: PCM of 8, 16, 24 or 32 bits, float,
// IMA and MS ADPCM, A-law and µ-law, any number of channels. Needs no audio
// device. A chunk that claims more bytes than the file holds has its stated
// size cut in data to what is there (wav.cut says when that was the sound).
// Returns false with the reason in why (SDL's own words, or "it holds no
// sound" for a file of no samples); wav is then empty.
bool PlatformDecodeWav(uint8_t* data, size_t size, PlatformWav* wav, char* why, size_t whySize);
void PlatformFreeWav(PlatformWav* wav);
// How its samples are held, as the core reads them.
SampleLayout PlatformWavLayout(const PlatformWav& wav);

// Takes the decoded sound over (wav is left empty), closing the device of the
// sound before. The audio device is opened when the sound first plays. Never
// fails: without any device the sound is timed by the clock alone.
void PlatformSoundOpen(PlatformWav* wav);
// Closes the device and frees the samples.
void PlatformSoundClose();
// The samples of the sound that is open (samples null when none is), as
// they play; for reading only.
const PlatformWav* PlatformSoundWav();

// The operations of the media device, in milliseconds from the start.
void PlatformSoundStop();                 // stops where it is
void PlatformSoundSeek(int32_t ms);       // moves there; a playing sound stops
void PlatformSoundPlayTo(int32_t ms);     // plays from the position to ms, returns at once
int32_t PlatformSoundPositionMs();        // advances while it plays
int32_t PlatformSoundLengthMs();

// What plays the sound: the audio driver's name ("pulseaudio", "alsa",
// "dummy"), or "clock" when no device opened; "" before the sound first plays.
const char* PlatformSoundDriver();
