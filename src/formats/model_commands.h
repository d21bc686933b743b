// Model and pose-set commands: loading the base model and a set of 50 pose
// files into the mesh store, and writing the poses back out as a set.
//
// These are the parts of GET "Model", GET "Poses" and PUT "Poses" that come
// after the file dialog. They show their progress with ShowStatusNow, return
// what went wrong, and never draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/output_rule.h"
#include "base/vec3f.h"

enum {
    PoseSetSize = 50,
    ModelNotLoaded = 0,    // LoadModel results
    ModelShapeLoaded = 1,  // same point count: only the shown shape changed
    ModelBaseLoaded = 2,   // new base model: store, faces, poses, template
};

// Reads a base model, or a same-size shape, into the store and fits the view
// to it. A new point count replaces the whole store (faces, surfaces, neutral,
// every pose slot); with a templateFolder, the file's bytes are also written
// there as the template file and templatePath names it (empty if that fails).
// A file that cannot be read changes nothing: the result is ModelNotLoaded
// and why says "Can't read NAME: reason". A loaded model whose template could
// not be kept leaves "Can't keep a copy of NAME to save poses from: reason"
// in why; otherwise why is empty. With posesUnread a new base model leaves
// pose slots 1..50 unwritten (zero) rather than making each a copy of the
// neutral: for a caller that fills them itself or never reads them, so that
// their memory is never touched.
int LoadModel(const char* fileName, const char* templateFolder, char* why, size_t whySize,
              bool posesUnread = false);

// Reads one pose file into the display slot: the first min(file points,
// vertexCount) points; the rest keep what they hold. Returns false (with
// "Can't read NAME: reason" in why) when the file can't be read. When
// filePoints is given it receives the file's point count.
bool LoadPoseFile(const char* fileName, int32_t* filePoints = nullptr, char* why = nullptr, size_t whySize = 0);

// What LoadPoseSet found: files read, files not there, files there but not
// readable (firstUnreadable says which was the first and why: "NAME: reason"),
// and files read whose point count is not the model's.
struct PoseSetReport {
    int32_t read = 0;
    int32_t missing = 0;
    int32_t unreadable = 0;
    int32_t otherPointCount = 0;
    std::string firstUnreadable;
};

// Reads stem.0001.lwo .. stem.0050.lwo into pose slots 1..50, where the stem
// is the chosen name cut at the first "." of the file's own name. A missing
// or unreadable file gives its pose a copy of the previous one. Ends showing
// the neutral, with the counts on the status line ("totalverts - N  M of 50
// pose files missing  K with another point count  U of 50 pose files
// unreadable, the first NAME: reason"). Returns the number of pose files read.
int32_t LoadPoseSet(const char* fileName, PoseSetReport* report = nullptr);

// One step of LoadPoseSet for a caller that keeps the poses elsewhere: pose
// p of the set whose stem (PoseSetStem for reading) is given, into
// destination (vertexCount points): the file's points as far as it has them,
// the rest, or all of a file that can't be read, from before (the pose
// before it, or for pose 1 the shape shown). Adds the file to report.
void ReadSetPose(const char* stem, int p, Vec3f* destination, const Vec3f* before, PoseSetReport* report);
// The status line LoadPoseSet ends with.
void ShowPoseSetReport(const PoseSetReport& report);

// Writes poses 1..50 as stem.0001.lwo .. stem.0050.lwo through the template
// file; the display slot holds pose 50 afterwards. Returns the number of
// files written; when that is not 50, why says how many were not and why the
// first was not ("No model loaded: no poses saved" before any model).
int32_t SavePoseSet(const char* fileName, char* why, size_t whySize);

// The pose-set stem of a chosen name: the name up to the first "." of the
// file's own name (a folder name never cuts it; leading dots of the file name
// are part of the stem). Names to write to are cut at a newline or tab too;
// names to read from are not, so a set whose stem holds one can be read.
enum StemUse { StemForWriting, StemForReading };
void PoseSetStem(const char* fileName, char* stem, size_t size, StemUse use = StemForWriting);

// The 50 file names (stem.0001.lwo .. stem.0050.lwo) of the pose set a
// chosen name stands for.
std::vector<std::string> PoseSetFileNames(const char* fileName);

// The files the window has loaded and stands for, which no output may be:
// the base model, the files of the pose set, the sound.
std::vector<NamedFile> LoadedFiles();
