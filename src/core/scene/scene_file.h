// The scene file: a whole animation as text. Both phoneme tracks frame by
// frame, the samples and links of every enabled performance channel, the
// group names, the frame range and the frame rate; the model template and
// pose-set names for reference only (they are not read back); and the user's
// own files (the model, the pose set, the sound), so that opening the scene
// opens the work.
//
// Lines are written with CR LF ends and "%f" floats; the reader takes LF,
// CR LF or CR alone, replaces both tracks and merges everything else it finds.
//
// The file records are "modelfile", "targetfile" and "audiofile", each the
// rest of its line: a path relative to the scene's folder when the file was
// inside it, else as it was loaded. Readers that select records by their
// first letter skip them (m, t and a start no other record).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"

enum { SceneFileNameSize = 4096 };

// A scene as a value: what the file holds, apart from the running program.
// It is large (about 700 KB): keep it on the heap.
struct Scene {
    int32_t tracks[2][TrackFrameCount];               // as PhonemeTrack
    PerformanceChannel channels[ChannelCount];        // as PerformanceChannels
    char groupNames[ChannelCount][GroupNameSize];     // as GroupNames
    int32_t startFrame, endFrame;
    float frameRate;                                  // 24, 25 or 30
    int32_t lastFrame;      // writing: frames 1..lastFrame are stored (FrameLimit)
    char modelName[256];    // stored for reference, never read back
    char targetName[256];
    // The user's files; empty when none. Read from a file, relative names are
    // already resolved against the scene's folder.
    char modelFile[SceneFileNameSize];
    char poseFile[SceneFileNameSize];
    char soundFile[SceneFileNameSize];
    int32_t rangeRead;      // reading: a range line was taken (startFrame, endFrame as clamped)
};

// The running program's animation as a scene: tracks, channels, names, range,
// rate, FrameLimit as the last frame, the sound's frames, templatePath and
// posePath, and the loaded files (modelPath, posePath, soundPath).
void SceneFromProgram(Scene& scene);
// What PUT "Scene" writes: first, with no sound loaded, FrameLimit becomes
// the end frame (later sound playback and writes keep to it); then the
// program's animation as SceneFromProgram gives it.
void SceneForWriting(Scene& scene);
// Makes the scene the running program's: tracks, channels, names, range and
// rate (with the SPEED check states). Neither rebuilds the key lists nor
// evaluates a frame.
void SceneIntoProgram(const Scene& scene);

// The text of the scene as the writer stores it. With sceneFolder, the
// folder the scene is written into, a file inside it is recorded by its path
// from there. A file whose line would be longer than the 254 characters a
// line reader takes at once, or whose name holds a line end, is not recorded.
std::string FormatScene(const Scene& scene, const char* sceneFolder = nullptr);

// Which of the scene's files FormatScene would leave out for the scene file
// sceneFileName: "the model", "the pose set", "the sound" joined with ", " in
// skipped, or empty when every file is recorded.
void SceneFilesNotRecorded(const Scene& scene, const char* sceneFileName, char* skipped, size_t skippedSize);

// Reads scene text into scene: both tracks are cleared (frames 0..9999) and
// set from the text; channels, names, range and rate named by the text are
// replaced, everything else stays. Lines that break a limit are skipped.
// Returns the number of scene records read (a text with none is no scene).
// rangeNotes, when given, receives "start=S\nend=E\n" for each range line
// read, as it took the range: the reader's diagnostics, which the program
// that reads prints (the window on standard output).
int32_t ReadSceneText(const char* text, size_t size, Scene& scene, std::string* rangeNotes = nullptr);

// Writes the scene to fileName. The text goes to a temporary file beside it
// that is renamed into place, so an existing scene is never truncated before
// the new one is complete. Returns 0 on success, else an errno (the file is
// then unchanged; ENOMEM when the text does not fit in memory).
int WriteScene(const char* fileName, const Scene& scene);

// Reads the file fileName into scene as ReadSceneText does, and resolves the
// recorded file names against the folder of fileName. Returns false,
// with the reason in why, when the file cannot be read or holds no scene
// record ("no scene in it"); the scene is then unchanged.
bool ReadScene(const char* fileName, Scene& scene, char* why, size_t whySize, std::string* rangeNotes = nullptr);
