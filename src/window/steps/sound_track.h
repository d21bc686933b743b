// The sound track in the window: the GET "Audio file" dialog, the file
// decoded and played on the platform's audio device, the range reset to the
// sound's length; and the operations the transport plays, stops, seeks and
// scrubs it with.
#pragma once

#include <cstddef>
#include <cstdint>

// GET "Audio file": the "Open Audio File" dialog, then LoadSoundFile. A
// cancelled dialog keeps the sound that was loaded. Ends with a full redraw
// and the report on the status line. Returns false when a file was named but
// not loaded (the dialog refused it, or it cannot be played): the report says
// why.
bool LoadSoundTrack();

// Loads the WAV file path as the sound track. Returns true with what was
// loaded in report ("Loaded NAME: ..."); false with "Can't play NAME:
// reason" in report, having changed nothing (the sound before stays).
bool LoadSoundFile(const char* path, char* report, size_t reportSize);

// What the media device is told, in milliseconds from the start of the
// sound: the platform's audio device. Tests put a stand-in in its place that
// records the calls, and put the platform's back afterwards.
struct SoundDevice {
    void (*stop)();
    void (*seek)(int32_t ms);              // a playing sound stops
    void (*playTo)(int32_t ms);            // from the position to ms; returns at once
    int32_t (*positionMs)();
};
extern const SoundDevice PlatformSoundDevice;
extern SoundDevice soundDevice;

// Each does nothing while SoundLoaded is 0.
void StopSound();
// Plays from one frame's time to another's (SoundRangeSpan).
void PlaySoundRange(int32_t fromFrame, int32_t toFrame);
// The sound of one frame, two frame durations long.
void PlaySoundSnippet(int32_t frame);
void SeekSound(int32_t frame);
// The device's position; 0 while no sound is loaded.
int32_t SoundPositionMs();
