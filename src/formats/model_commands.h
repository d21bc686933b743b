// Model and pose-set commands: loading the base model and a set of 50 pose
// files into the mesh store, and writing the poses back out as a set.
//
// These are the parts of GET "Model", GET "Poses" and PUT "Poses" that come
// after the file dialog. They report through ShowStatusNow and never draw:
// the window's menu handlers run the dialog, call the matching ...Chosen
// function with the chosen name (empty when the dialog was cancelled), then
// run FullRedraw, and set ThumbnailsStale when the function returns true.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    PoseSetSize = 50,
    ModelNotLoaded = 0,    // LoadModel results
    ModelShapeLoaded = 1,  // same point count: only the shown shape changed
    ModelBaseLoaded = 2,   // new base model: store, faces, poses, template
};

// Reads a base model, or a same-size shape, into the store and fits the view
// to it. A new point count replaces the whole store (faces, surfaces, neutral,
// every pose slot) and writes the file's bytes to the template file, setting
// templatePath (empty if that fails, with the reason on the status line).
// A file that cannot be read changes nothing and leaves
// "Can't read NAME: reason" on the status line.
int LoadModel(const char* fileName);

// Reads one pose file into the display slot: the first min(file points,
// vertexCount) points; the rest keep what they hold. Returns false (with
// "Can't read NAME: reason" on the status line) when the file can't be read.
// When filePoints is given it receives the file's point count.
bool LoadPoseFile(const char* fileName, int32_t* filePoints = nullptr);

// Reads stem.0001.lwo .. stem.0050.lwo into pose slots 1..50, where the stem
// is the chosen name cut at the first "." of the file's own name. A missing
// file gives its pose a copy of the previous one. Ends showing the neutral,
// with the number of files that could not be read on the status line.
// Returns the number of pose files read.
int32_t LoadPoseSet(const char* fileName);

// Writes poses 1..50 as stem.0001.lwo .. stem.0050.lwo through the template
// file; the display slot holds pose 50 afterwards. Returns the number of
// files written (0 when no base model is loaded).
int32_t SavePoseSet(const char* fileName);

// The pose-set stem of a chosen name: the name up to the first "." of the
// file's own name (a folder name never cuts it; leading dots of the file name
// are part of the stem). Names to write to are cut at a newline or tab too;
// names to read from are not, so a set whose stem holds one can be read.
enum StemUse { StemForWriting, StemForReading };
void PoseSetStem(const char* fileName, char* stem, size_t size, StemUse use = StemForWriting);

// After the dialogs. name is the chosen file, "" when none was chosen.
// Each returns true when the pose thumbnails must be rendered again.
bool GetModelChosen(const char* name);   // LoadModel, edge list, undo copy
bool GetPosesChosen(const char* name);   // posePath, LoadPoseSet
bool PutPosesChosen(const char* name);   // SavePoseSet
