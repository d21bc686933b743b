// The demo files: the built-in head, its 50 poses and a short talking scene,
// written as a user's own files would be.
#pragma once

#include <cstddef>

struct Scene;

// The group names the demo scene gives the eight pad groups.
extern const char* const DemoGroupNames[8];

// The demo scene: range 1..150 at 30 frames per second, phoneme keys on both
// tracks, channel 7 (the head group) recorded over the whole range, the pose
// set named "head.0001.lwo".
void BuildDemoScene(Scene& scene);

// Whether DIR holds demo files the program can use, checked as the loader
// and the scene reader read them: the head with points, 50 poses of the same
// point count, and a scene. A damaged or missing file makes it false.
bool DemoFilesUsable(const char* dir);

// Writes DIR/head.lwo, DIR/head.0001.lwo .. DIR/head.0050.lwo and
// DIR/talk.scene, making DIR if needed. Each file is written whole or not at
// all. Returns false with the whole message in why ("Can't write ...").
// Changes nothing in the running program.
bool WriteDemoFiles(const char* dir, char* why, size_t whySize);
