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

// Writes DIR/head.lwo, DIR/head.0001.lwo .. DIR/head.0050.lwo, DIR/talk.scene
// and DIR/talk.wav, making DIR if needed. Each file is written whole or not at
// all. Returns false with the whole message in why ("Can't write ...").
// Changes nothing in the running program.
bool WriteDemoFiles(const char* dir, char* why, size_t whySize);
