// The scene file: a whole animation as text. Both phoneme tracks frame by
// frame, the samples and links of every enabled performance channel, the
// group names, the frame range and the frame rate; the model template and
// pose-set names for reference only (they are not read back).
//
// Lines are written with CR LF ends and "%f" floats; the reader takes LF or
// CR LF, replaces both tracks and merges everything else it finds.
#pragma once

#include <cstddef>
#include <string>

// Builds the text of the scene as the writer stores it. As the writer does,
// sets FrameLimit to endFrame first when no sound is loaded.
std::string FormatScene();

// Writes the scene to fileName. The text goes to a temporary file beside it
// that is renamed into place, so an existing scene is never truncated before
// the new one is complete. Returns 0 on success, else an errno (the file is
// then unchanged).
int WriteScene(const char* fileName);

// Reads a scene into the running program: both tracks are cleared (frames
// 0..9999) and set from the file; channels, names, range and rate named by the
// file are replaced, everything else stays. Lines that break a limit are
// skipped. Neither rebuilds the key lists nor evaluates a frame. Returns
// false, with the reason in why, when the file cannot be read (then nothing
// changes).
bool ReadScene(const char* fileName, char* why = nullptr, size_t whySize = 0);

// Reads scene text already in memory, as ReadScene does with a file.
void ReadSceneText(const char* text, size_t size);

// PUT "Scene" and GET "Scene" after their dialogs (name "" when cancelled):
// they report failures on the status line ("Can't write talk.scene:
// Permission denied"). The menu handlers clear the item's check state, and
// GET runs FullRedraw afterwards.
void PutSceneChosen(const char* name);
void GetSceneChosen(const char* name);
