// The audio device of the sound track. The device pulls samples through a
// callback on its own thread; everything the callback shares with the
// program thread is guarded by the device lock.
//
// Position: at every callback we note which sample frames it handed out and
// when. Between callbacks the position moves on from the first of them at
// the sample rate, never past the last, so it is smooth and never ahead of
// what the device has taken.
#include "window/platform/sound.h"

#include <SDL.h>

#include <cstring>

namespace {

struct SoundPlayer {
    PlatformWav wav;
    int deviceTried;            // the device is opened when the sound first plays
    SDL_AudioDeviceID device;   // 0: timed by the clock alone
    char driver[32];
    // Shared with the callback (device lock):
    int64_t next;          // the next sample frame to hand out; the position while stopped
    int64_t stopAt;        // playing ends at this frame
    int playing;
    int64_t chunkStart;    // the frames the last callback handed out
    int64_t chunkEnd;
    uint64_t chunkTime;    // performance counter at that callback
};

SoundPlayer player;

// Rounded up, so that the position of a frame reached by a seek reads back
// as the same milliseconds.
int64_t MsToFrame(int32_t ms)
{
    if (ms < 0)
        ms = 0;
    int64_t frame = ((int64_t)ms * player.wav.rate + 999) / 1000;
    return frame > player.wav.frameCount ? player.wav.frameCount : frame;
}

void Lock()
{
    if (player.device)
        SDL_LockAudioDevice(player.device);
}

void Unlock()
{
    if (player.device)
        SDL_UnlockAudioDevice(player.device);
}

// The clock stands in for the callback when there is no device: the frames
// that the elapsed time covers count as handed out.
void RunClock()
{
    if (player.device || !player.playing)
        return;
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = (double)(now - player.chunkTime) / (double)SDL_GetPerformanceFrequency();
    int64_t reached = player.chunkStart + (int64_t)(seconds * player.wav.rate);
    if (reached >= player.stopAt) {
        reached = player.stopAt;
        player.playing = 0;
    }
    player.next = reached;
}

// The position in sample frames; called with the lock held.
int64_t PositionFrame()
{
    if (!player.device) {
        RunClock();
        return player.next;
    }
    if (player.chunkEnd <= player.chunkStart)
        return player.next;
    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = (double)(now - player.chunkTime) / (double)SDL_GetPerformanceFrequency();
    const int64_t at = player.chunkStart + (int64_t)(seconds * player.wav.rate);
    return at < player.chunkEnd ? at : player.chunkEnd;
}

// Stops where the position is; called with the lock held.
void HoldAt(int64_t frame)
{
    player.playing = 0;
    player.next = frame;
    player.chunkStart = player.chunkEnd = frame;
    player.chunkTime = SDL_GetPerformanceCounter();
}

void SDLCALL FillAudio(void*, Uint8* stream, int len)
{
    const uint32_t frameBytes = player.wav.frameBytes;
    int64_t wanted = (int64_t)len / frameBytes;
    int64_t given = 0;
    player.chunkStart = player.next;
    if (player.playing) {
        given = player.stopAt - player.next;
        if (given > wanted)
            given = wanted;
        if (given > 0) {
            memcpy(stream, player.wav.samples + player.next * frameBytes, (size_t)(given * frameBytes));
            player.next += given;
        }
        if (player.next >= player.stopAt)
            player.playing = 0;
    }
    // The rest is silence of the sample format (128 for unsigned bytes).
    const uint8_t silence = player.wav.format == AUDIO_U8 ? 0x80 : 0;
    memset(stream + given * frameBytes, silence, (size_t)len - (size_t)(given * frameBytes));
    player.chunkEnd = player.next;
    player.chunkTime = SDL_GetPerformanceCounter();
}

bool OpenDevice()
{
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = player.wav.rate;
    want.format = player.wav.format;
    want.channels = (Uint8)player.wav.channels;
    // 1024 frames: smaller buffers make the dummy driver's clock run fast.
    want.samples = 1024;
    want.callback = FillAudio;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to what the hardware takes, and the
    // callback keeps handing out the file's own frames.
    player.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    return player.device != 0;
}

// The default driver first; with no sound card, the dummy driver, which takes
// samples at the true rate without playing them.
void OpenAnyDevice()
{
    if (!SDL_WasInit(SDL_INIT_AUDIO))
        SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (SDL_GetCurrentAudioDriver() && OpenDevice())
        return;
    SDL_AudioQuit();
    if (SDL_AudioInit("dummy") == 0 && OpenDevice())
        return;
    player.device = 0;
}

// Opening a device costs a tenth of a second where the drivers are probed,
// so it waits until the sound first plays instead of slowing every load.
void OpenDeviceOnce()
{
    if (player.deviceTried)
        return;
    player.deviceTried = 1;
    OpenAnyDevice();
    const char* driver = player.device ? SDL_GetCurrentAudioDriver() : "clock";
    SDL_strlcpy(player.driver, driver ? driver : "clock", sizeof player.driver);
    if (player.device)
        SDL_PauseAudioDevice(player.device, 0);
}

}  // namespace

void PlatformSoundOpen(PlatformWav* wav)
{
    PlatformSoundClose();
    player.wav = *wav;
    memset(wav, 0, sizeof *wav);
    HoldAt(0);
}

void PlatformSoundClose()
{
    if (player.device)
        SDL_CloseAudioDevice(player.device);
    PlatformFreeWav(&player.wav);
    memset(&player, 0, sizeof player);
}

const PlatformWav* PlatformSoundWav()
{
    return &player.wav;
}

void PlatformSoundStop()
{
    if (!player.wav.samples)
        return;
    Lock();
    HoldAt(PositionFrame());
    Unlock();
}

void PlatformSoundSeek(int32_t ms)
{
    if (!player.wav.samples)
        return;
    Lock();
    HoldAt(MsToFrame(ms));
    Unlock();
}

void PlatformSoundPlayTo(int32_t ms)
{
    if (!player.wav.samples)
        return;
    OpenDeviceOnce();
    Lock();
    const int64_t from = PositionFrame();
    HoldAt(from);
    player.stopAt = MsToFrame(ms);
    player.playing = player.stopAt > from;
    Unlock();
}

int32_t PlatformSoundPositionMs()
{
    if (!player.wav.samples)
        return 0;
    Lock();
    const int64_t frame = PositionFrame();
    Unlock();
    return (int32_t)(frame * 1000 / player.wav.rate);
}

int32_t PlatformSoundLengthMs()
{
    return player.wav.lengthMs > INT32_MAX ? INT32_MAX : (int32_t)player.wav.lengthMs;
}

const char* PlatformSoundDriver()
{
    return player.driver;
}
