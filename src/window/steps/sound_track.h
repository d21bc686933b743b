// Loading the sound track in the window: the GET "Audio file" dialog, the
// file decoded and played on the platform's audio device, the range reset
// to the sound's length.
#pragma once

#include <cstddef>

// GET "Audio file": the "Open Audio File" dialog, then LoadSoundFile. A
// cancelled dialog keeps the sound that was loaded. Ends with a full redraw
// and the report on the status line.
void LoadSoundTrack();

// Loads the WAV file path as the sound track. Returns true with what was
// loaded in report ("Loaded NAME: ..."); false with "Can't play NAME:
// reason" in report, having changed nothing (the sound before stays).
bool LoadSoundFile(const char* path, char* report, size_t reportSize);
