// Model and pose-set commands: loading the base model and a set of 50 pose
// files into the mesh store, and writing the poses back out as a set.
//
// These are the parts of GET "Model", GET "Poses" and PUT "Poses" that come
// after the file dialog. They say what they are doing on the status line
// (SetStatus), return what went wrong, and never draw. Each long command is
// also offered as steps, so that the window shows every message as it comes:
// Start... sets the first message, each ...Step does the piece of work the
// last message announced and sets the next, and returns false (doing
// nothing) once the command is over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/output_rule.h"
#include "core/base/reasons.h"
#include "core/base/vec3f.h"
#include "core/formats/template_writer.h"

struct LwobObject;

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

// LoadModel as steps: "Loading NAME", "Parsing NAME ->verts", "Parsing NAME
// ->faces" (a new base model), "totalverts = V  totalfaces = F". The result
// and the reason are LoadModel's, once the steps are over.
struct ModelLoad {
    std::string fileName;
    std::string templateFolder;   // empty: no template is kept
    bool posesUnread;
    int32_t stage;
    LwobObject* object;           // held until the points are in place
    bool newBase;
    char templateFailure[ReasonSize];
    int result;
    char why[ReasonSize];
};
void StartModelLoad(ModelLoad& load, const char* fileName, const char* templateFolder, bool posesUnread = false);
bool ModelLoadStep(ModelLoad& load);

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

// LoadPoseSet as steps: for each file "loading NAME.", "Loading NAME",
// "Parsing NAME" (when it could be read), then the counts. report holds
// them, and the number of files read is report.read, once the steps are over.
struct PoseSetLoad {
    std::string stem;
    std::string name;   // of the file the steps are at
    int32_t pose;       // 1..50
    int32_t stage;
    LwobObject* object;
    PoseSetReport report;
};
void StartPoseSetLoad(PoseSetLoad& load, const char* fileName);
bool PoseSetLoadStep(PoseSetLoad& load);

// One step of LoadPoseSet for a caller that keeps the poses elsewhere: pose
// p of the set whose stem (PoseSetStem for reading) is given, into
// destination (vertexCount points): the file's points as far as it has them,
// the rest, or all of a file that can't be read, from before (the pose
// before it, or for pose 1 the shape shown). Adds the file to report.
void ReadSetPose(const char* stem, int p, Vec3f* destination, const Vec3f* before, PoseSetReport* report);

// Writes poses 1..50 as stem.0001.lwo .. stem.0050.lwo through the template
// file; the display slot holds pose 50 afterwards. Returns the number of
// files written; when that is not 50, why says how many were not and why the
// first was not ("No model loaded: no poses saved" before any model).
int32_t SavePoseSet(const char* fileName, char* why, size_t whySize);

// SavePoseSet as steps: "saving NAME. totalverts=V" before each file. The
// count and the reason are SavePoseSet's, once the steps are over.
struct PoseSetSave {
    LwobTemplate lwobTemplate;
    std::string stem;
    std::string name;
    int32_t pose;
    int32_t written;
    char failure[ReasonSize];
    char why[ReasonSize];
};
void StartPoseSetSave(PoseSetSave& save, const char* fileName);
bool PoseSetSaveStep(PoseSetSave& save);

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
