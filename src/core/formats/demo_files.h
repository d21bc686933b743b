// The demo files: the built-in head, its 50 poses and a short talking scene,
// written as a user's own files would be.
#pragma once

#include <cstddef>
#include <cstdint>

struct Scene;

// The group names the demo scene gives the eight pad groups.
extern const char* const DemoGroupNames[8];

// The last frame of the demo: its spoken line, talk.wav (3.49 s), covers
// frames 1 to 103 at 30 frames per second.
enum { DemoEndFrame = 103 };

// The demo scene: range 1..DemoEndFrame at 30 frames per second, phoneme keys
// on track 1 that follow the spoken line and a smile on track 2, channel 7
// (the head group) recorded over the whole range, the pose set named
// "head.0001.lwo".
void BuildDemoScene(Scene& scene);

// The bytes of talk.wav, the demo's spoken line.
const uint8_t* DemoTalkWav(size_t* size);

// Whether DIR holds demo files the program can use, checked as the loader
// and the scene reader read them: the head with points, 50 poses of the same
// point count, a scene, and the spoken line as it was written. A damaged or
// missing file makes it false.
bool DemoFilesUsable(const char* dir);

// Where the demo is written: a folder the user named, where a file of the
// demo's names that holds anything else is the user's own and is never
// replaced (the whole run is refused before anything is written); or the
// program's cache, where a damaged file is written again.
enum DemoFolderUse { DemoIntoUserFolder, DemoIntoCache };

// Writes DIR/head.lwo, DIR/head.0001.lwo .. DIR/head.0050.lwo, DIR/talk.scene
// and DIR/talk.wav, making DIR if needed. A file that already holds exactly
// what the demo writes (an earlier demo) is left as it is; every other file is
// written whole or not at all. A run that fails removes the files and folders
// it made. Returns false with the whole message in why ("Can't write ...").
// Changes nothing in the running program.
bool WriteDemoFiles(const char* dir, DemoFolderUse use, char* why, size_t whySize);
