/*
 * Loads models, single pose files and pose sets, and saves pose sets, all against the shared mesh
 * store, the pose slots and the display slot. Each long job is a small state machine. A Start
 * function sets up its state, a Step function does one stage per call and returns false once
 * finished, and LoadModel, LoadPoseSet and SavePoseSet just call Step until it stops. A caller can
 * instead spread the steps over frames, with the status line updated between them. A pose set is
 * the files stem.0001.lwo onward, read into pose slots in order and written by replacing the
 * points of the model's template.
 */
#include "core/formats/model_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/base/status.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/template_file.h"
#include "core/formats/template_writer.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"

// Surface number (1-based, as the file has it) to surface index. Number 0,
// which LWOB writers do not produce, and numbers beyond the surface tables
// both go to index 0, so no face ever points outside groupAnimated or
// surfaceState.
static int32_t SurfaceIndexOf(int32_t surfaceNumber)
{
    // The number is cut to 16 bits before 1 is taken off: 3 gives index 2, 0 gives -1 and so 0,
    // and 65537 gives index 0.
    const int32_t index = (int32_t)(uint16_t)surfaceNumber - 1;
    return index >= 0 && index < MaxGroups ? index : 0;
}

// The bounds cover the first vertexCount points of the display slot. The slot must already hold
// the new points when this runs.
static void FitViewToDisplaySlot()
{
    BoundsOf(DisplaySlot(), vertexCount, &boundsMin, &boundsMax);
    FitViewToBounds(boundsMin, boundsMax);
}

// The stages run in this order. ModelFaces is skipped when the point count is unchanged.
enum { ModelRead, ModelPoints, ModelFaces, ModelFinish, ModelDone };

// Every field is reset so that a reused ModelLoad carries nothing over. An empty templateFolder
// means no template copy is made. The result stays ModelNotLoaded unless FinishModelLoad runs.
void StartModelLoad(ModelLoad& load, const char* fileName, const char* templateFolder, bool posesUnread)
{
    load.fileName = fileName;
    load.templateFolder = templateFolder ? templateFolder : "";
    load.posesUnread = posesUnread;
    load.stage = ModelRead;
    load.object = nullptr;
    load.newBase = false;
    load.templateFailure[0] = 0;
    load.result = ModelNotLoaded;
    load.why[0] = 0;
    SetStatus("Loading %s", fileName);
}

// Reads the file; a new point count replaces the whole store.
static bool ReadModelFile(ModelLoad& load)
{
    const char* fileName = load.fileName.c_str();
    char reason[ReasonSize];
    // With a template folder, the file's bytes are kept so that TakeModelFaces can write them out
    // without reading the file again.
    LwobObject* object = load.templateFolder.empty() ? objectLoader.Load(fileName, reason, sizeof reason)
                                                     : LwobLoadKeepingBytes(fileName, reason, sizeof reason);
    if (!object) {
        SayWhy(load.why, sizeof load.why, "Can't read %s: %s", fileName, reason);
        return false;
    }
    const int32_t n = objectLoader.PointCount(object);
    // The object is not in load yet, so it must be released here. A model with no points never
    // reaches vertexCount.
    if (n <= 0) {
        objectLoader.Release(object);
        SayWhy(load.why, sizeof load.why, "Can't read %s: it has no points", fileName);
        return false;
    }
    load.object = object;
    // Only a different point count rebuilds faces, surfaces and poses. A file with the same count
    // counts as a new shape of the loaded model, and only its points are taken. The first load
    // always differs, because n is above 0.
    load.newBase = n != vertexCount;
    if (load.newBase) {
        // Sized from the file itself, so no model can overflow the store.
        ResetModelState(n, objectLoader.PolygonCount(object), object->indexCount);
        surfaceCount = objectLoader.SurfaceCount(object);
        faceCount = objectLoader.PolygonCount(object);
    }
    vertexCount = n;
    return true;
}

// The points stay the object's until FinishModelLoad has copied them.
static void TakeModelPoints(ModelLoad& load)
{
    const int32_t n = vertexCount;
    // For an unchanged base, the group and weight entries of the n points are cleared.
    if (!load.newBase) {   // a new store is all zeros already
        std::fill(vertexGroup.begin(), vertexGroup.begin() + n, 0);
        std::fill(selectionWeight.begin(), selectionWeight.begin() + n, 0.0f);
    }
}

static void TakeModelFaces(ModelLoad& load)
{
    const LwobObject* object = load.object;
    faceIndexCount = 0;
    // Each polygon's indices go end to end into faceIndices, with faceStart and faceEnd bounding
    // each face. Faces of 3 and 4 points give the ranges [0,3) and [3,7). A point shared by faces
    // of several surfaces ends in the group of the last of those faces. This stage runs only for
    // objects loaded with their polygons kept, so PolygonAt gives a polygon for each f below
    // faceCount.
    for (int32_t f = 0; f < faceCount; f++) {
        const LwobPolygon* polygon = objectLoader.PolygonAt(object, f);
        const int32_t surface = SurfaceIndexOf(polygon->surface);
        faceStart[f] = faceIndexCount;
        for (int32_t k = 0; k < polygon->vertexCount; k++) {
            const int32_t v = polygon->indices[k];
            faceIndices[faceIndexCount++] = v;
            vertexGroup[v] = surface;
        }
        faceEnd[f] = faceIndexCount;
        faceSurface[f] = surface;
        groupAnimated[surface] = 1;
    }
    // At most MaxSurfaceNames names are copied, each cut to SurfaceNameSize by snprintf.
    for (int32_t s = 0; s < std::min<int32_t>(surfaceCount, MaxSurfaceNames); s++) {
        const LwobSurface* surface = objectLoader.SurfaceAt(object, s);
        snprintf(surfaceNames[s], SurfaceNameSize, "%s", surface->name.c_str());
    }
    // The template is written from the very bytes that were parsed, so it
    // always matches the faces and surfaces now in the store.
    snprintf(modelPath, sizeof modelPath, "%s", load.fileName.c_str());
    // When the template can't be written, templatePath is emptied, so a later pose-set save
    // refuses with "No model loaded". The reason waits in templateFailure until FinishModelLoad
    // reports it; the model itself still loads.
    if (!load.templateFolder.empty() &&
        !WriteTemplateFile(load.templateFolder.c_str(), object->fileData.get(), object->fileSize, templatePath,
                           sizeof templatePath, load.templateFailure, sizeof load.templateFailure))
        templatePath[0] = 0;
}

static void FinishModelLoad(ModelLoad& load)
{
    const Vec3f* const points = load.object->points;
    const int32_t n = vertexCount;
    // On a new base, every pose slot gets the points, except slots 1 to PoseSetSize when
    // posesUnread says a pose set will fill them. The neutral shape gets the points too.
    if (load.newBase) {
        for (int s = 0; s < PoseSlotCount; s++)
            if (!load.posesUnread || s < 1 || s > PoseSetSize) std::copy(points, points + n, PoseSlot(s));
        std::copy(points, points + n, neutral.begin());
    }
    std::copy(points, points + n, DisplaySlot());
    // Release comes after the last copy, because the points belong to the object.
    objectLoader.Release(load.object);
    load.object = nullptr;
    FitViewToDisplaySlot();
    ComputeVertexNormals();
    // This is a warning only: the result below still says the model loaded.
    if (load.templateFailure[0])
        SayWhy(load.why, sizeof load.why, "Can't keep a copy of %s to save poses from: %s", load.fileName.c_str(),
               load.templateFailure);
    load.result = load.newBase ? ModelBaseLoaded : ModelShapeLoaded;
}

// Each call runs one stage and returns true. It returns false only once the stage is ModelDone, so
// a failed read ends on the next call with why set and result ModelNotLoaded.
bool ModelLoadStep(ModelLoad& load)
{
    switch (load.stage) {
    case ModelRead:
        if (!ReadModelFile(load)) {
            load.stage = ModelDone;
            return true;
        }
        SetStatus("Parsing %s ->verts", load.fileName.c_str());
        load.stage = ModelPoints;
        return true;
    case ModelPoints:
        TakeModelPoints(load);
        if (load.newBase) {
            SetStatus("Parsing %s ->faces", load.fileName.c_str());
            load.stage = ModelFaces;
        } else {
            SetStatus("totalverts = %d  totalfaces = %d", vertexCount, faceCount);
            load.stage = ModelFinish;
        }
        return true;
    case ModelFaces:
        TakeModelFaces(load);
        SetStatus("totalverts = %d  totalfaces = %d", vertexCount, faceCount);
        load.stage = ModelFinish;
        return true;
    case ModelFinish:
        FinishModelLoad(load);
        load.stage = ModelDone;
        return true;
    default:
        return false;
    }
}

// Runs every stage at once. why is passed back even when the model loaded, since it can carry the
// template warning.
int LoadModel(const char* fileName, const char* templateFolder, char* why, size_t whySize, bool posesUnread)
{
    std::unique_ptr<ModelLoad> load(new ModelLoad);
    StartModelLoad(*load, fileName, templateFolder, posesUnread);
    while (ModelLoadStep(*load)) {
    }
    SayWhy(why, whySize, "%s", load->why);
    return load->result;
}

// The names of the pose set are listed whether or not those files exist.
std::vector<NamedFile> LoadedFiles()
{
    std::vector<NamedFile> files;
    if (modelPath[0]) files.push_back({modelPath, "the loaded model"});
    if (posePath[0])
        for (const std::string& name : PoseSetFileNames(posePath)) files.push_back({name, "the loaded pose file"});
    if (SoundLoaded && soundPath[0]) files.push_back({soundPath, "the loaded sound"});
    return files;
}

// Copies the points of a pose file into destination: as many as both have.
// Returns how many that was, with the file's own count in filePoints.
static int32_t CopyPosePoints(LwobObject* object, Vec3f* destination, int32_t* filePoints)
{
    // n is held between 0 and the model's point count. A file of 1200 points on a 1000-point model
    // copies 1000 and reports 1200. The object is released here, so the caller must not touch it
    // afterwards.
    const int32_t n = std::max(0, std::min(objectLoader.PointCount(object), vertexCount));
    if (n > 0) memcpy(destination, object->points, sizeof(Vec3f) * (size_t)n);
    if (filePoints) *filePoints = objectLoader.PointCount(object);
    objectLoader.Release(object);
    return n;
}

// Only the display slot changes. Points past the file's own count keep their previous values.
bool LoadPoseFile(const char* fileName, int32_t* filePoints, char* why, size_t whySize)
{
    SetStatus("Loading %s", fileName);
    char reason[ReasonSize];
    LwobObject* object = LwobLoadPoints(fileName, reason, sizeof reason);
    if (!object) {
        SayWhy(why, whySize, "Can't read %s: %s", fileName, reason);
        return false;
    }
    SetStatus("Parsing %s", fileName);
    CopyPosePoints(object, DisplaySlot(), filePoints);
    return true;
}

void PoseSetStem(const char* fileName, char* stem, size_t size, StemUse use)
{
    // Directories are kept, and the cut is made at the first dot of the file's own name, so
    // "poses/face.0003.lwo" gives "poses/face". For writing, a newline or tab also ends the stem.
    // The copy is cut to size - 1 bytes.
    if (size == 0) return;
    const char* slash = strrchr(fileName, '/');
    const char* own = slash ? slash + 1 : fileName;
    while (*own == '.') own++;   // ".face.0001.lwo" has the stem ".face"
    const size_t cut = (size_t)(own - fileName) + strcspn(own, use == StemForReading ? "." : ".\n\t");
    snprintf(stem, size, "%.*s", (int)std::min(cut, size - 1), fileName);
}

std::vector<std::string> PoseSetFileNames(const char* fileName)
{
    // A stem is never longer than the name it comes from, so strlen + 1 bytes are enough. The
    // resize drops the unused NULs.
    std::string stem(strlen(fileName) + 1, '\0');
    PoseSetStem(fileName, stem.data(), stem.size(), StemForReading);
    stem.resize(strlen(stem.c_str()));
    std::vector<std::string> names;
    char number[16];
    for (int p = 1; p <= PoseSetSize; p++) {
        snprintf(number, sizeof number, ".%04d.lwo", p);
        names.push_back(stem + number);
    }
    return names;
}

// For each file the stages go Announced, Opened and Read. After the last file come PoseSetFinish
// and PoseSetDone.
enum { PoseAnnounced, PoseOpened, PoseRead, PoseSetFinish, PoseSetDone };

static std::string StemOf(const char* fileName, StemUse use)
{
    std::string stem(strlen(fileName) + 1, '\0');
    PoseSetStem(fileName, stem.data(), stem.size(), use);
    stem.resize(strlen(stem.c_str()));
    return stem;
}

static std::string PoseFileName(const std::string& stem, int pose)
{
    char number[16];
    snprintf(number, sizeof number, ".%04d.lwo", pose);
    return stem + number;
}

static void AnnouncePoseFile(PoseSetLoad& load)
{
    load.name = PoseFileName(load.stem, load.pose);
    SetStatus("loading %s.", load.name.c_str());
    // This rewinds the stage so that the next file starts from its announcement.
    load.stage = PoseAnnounced;
}

// Opens pose file name of a set for its points; one that can't be read is
// counted in report as missing (not there) or unreadable (the first named
// with its reason).
static LwobObject* OpenSetPose(const char* name, PoseSetReport* report)
{
    char reason[ReasonSize];
    LwobObject* object = LwobLoadPoints(name, reason, sizeof reason);
    struct stat st;
    if (object) return object;
    // stat tells a file that is absent from one that exists but was refused. Only ENOENT counts as
    // missing; any other failure counts as unreadable, and only the first such file keeps its base
    // name and reason.
    if (stat(name, &st) != 0 && errno == ENOENT) {
        report->missing++;
    } else if (report->unreadable++ == 0) {
        const char* slash = strrchr(name, '/');
        report->firstUnreadable = std::string(slash ? slash + 1 : name) + ": " + reason;
    }
    return nullptr;
}

// The pose file's points into destination, counted in report.
static int32_t TakeSetPose(LwobObject* object, Vec3f* destination, PoseSetReport* report)
{
    int32_t filePoints = 0;
    const int32_t n = CopyPosePoints(object, destination, &filePoints);
    report->read++;
    if (filePoints != vertexCount) report->otherPointCount++;
    return n;
}

// Where the file gave no point (n of them, -1 for none), the pose before's.
static void FillFromBefore(Vec3f* destination, const Vec3f* before, int32_t n)
{
    // The -1 for no file becomes 0, so the whole pose comes from before. With 1000 model points
    // and a 800-point file, points 800 to 999 are copied.
    const int32_t from = std::max(n, 0);
    if (from < vertexCount)
        memcpy(destination + from, before + from, sizeof(Vec3f) * (size_t)(vertexCount - from));
}

// Reads one pose at once, as the steps of a set load would.
void ReadSetPose(const char* stem, int p, Vec3f* destination, const Vec3f* before, PoseSetReport* report)
{
    const std::string name = PoseFileName(stem, p);
    SetStatus("loading %s.", name.c_str());
    LwobObject* object = OpenSetPose(name.c_str(), report);
    FillFromBefore(destination, before, object ? TakeSetPose(object, destination, report) : -1);
}

// The reason goes last: it is the part a short status line may lose.
static void ShowPoseSetReport(const PoseSetReport& found)
{
    // Each part begins with two spaces and appears only when its count is above zero.
    std::string note;
    if (found.missing > 0)
        note += "  " + std::to_string(found.missing) + " of " + std::to_string(PoseSetSize) + " pose files missing";
    if (found.otherPointCount > 0) note += "  " + std::to_string(found.otherPointCount) + " with another point count";
    if (found.unreadable == 1) note += "  Can't read " + found.firstUnreadable;
    if (found.unreadable > 1)
        note += "  " + std::to_string(found.unreadable) + " of " + std::to_string(PoseSetSize) +
                " pose files unreadable, the first " + found.firstUnreadable;
    SetStatus("totalverts - %d%s", vertexCount, note.c_str());
}

void StartPoseSetLoad(PoseSetLoad& load, const char* fileName)
{
    load.report = PoseSetReport();
    // Without a model, the load is done at once, with every pose counted missing and none read.
    load.report.missing = PoseSetSize;
    load.object = nullptr;
    load.stage = PoseSetDone;
    if (vertexCount <= 0) return;
    load.report.missing = 0;
    load.stem = StemOf(fileName, StemForReading);
    load.pose = 1;
    AnnouncePoseFile(load);
}

// Pose p takes the file's first n points (none when it could not be read),
// the rest those of the pose before (the shown shape before the first), as
// LoadPoseFile into the display slot and StorePose(p) would leave it, with
// one copy instead of two; then the next file, or the counts.
static void EndPoseFile(PoseSetLoad& load, int32_t n)
{
    const int p = load.pose;
    // Poses fill in increasing order, because each draws on the slot before it.
    FillFromBefore(PoseSlot(p), p == 1 ? DisplaySlot() : PoseSlot(p - 1), n);
    if (++load.pose <= PoseSetSize) {
        AnnouncePoseFile(load);
        return;
    }
    // Only after the last file are the poses announced as changed and the counts shown. The
    // display is reset in a step of its own.
    PosesChanged(AllPoses);
    ShowPoseSetReport(load.report);
    load.stage = PoseSetFinish;
}

bool PoseSetLoadStep(PoseSetLoad& load)
{
    switch (load.stage) {
    case PoseAnnounced:
        SetStatus("Loading %s", load.name.c_str());
        load.stage = PoseOpened;
        return true;
    case PoseOpened:
        load.object = OpenSetPose(load.name.c_str(), &load.report);
        // An unreadable file skips PoseRead and gives its pose the previous pose's points.
        if (!load.object) {
            EndPoseFile(load, -1);
            return true;
        }
        SetStatus("Parsing %s", load.name.c_str());
        load.stage = PoseRead;
        return true;
    case PoseRead: {
        const int32_t n = TakeSetPose(load.object, PoseSlot(load.pose), &load.report);
        // TakeSetPose has already released the object through CopyPosePoints.
        load.object = nullptr;
        EndPoseFile(load, n);
        return true;
    }
    case PoseSetFinish:
        // Puts the neutral shape back on display after the pose files passed through it.
        memcpy(DisplaySlot(), neutral.data(), sizeof(Vec3f) * (size_t)vertexCount);
        load.stage = PoseSetDone;
        return true;
    default:
        return false;
    }
}

// Returns the number of files read; the full counts go to report when one is given.
int32_t LoadPoseSet(const char* fileName, PoseSetReport* report)
{
    PoseSetLoad load;
    StartPoseSetLoad(load, fileName);
    while (PoseSetLoadStep(load)) {
    }
    if (report) *report = load.report;
    return load.report.read;
}

static void AnnouncePoseSave(PoseSetSave& save)
{
    save.name = PoseFileName(save.stem, save.pose);
    SetStatus("saving %s. totalverts=%d", save.name.c_str(), vertexCount);
}

void StartPoseSetSave(PoseSetSave& save, const char* fileName)
{
    save.why[0] = 0;
    save.failure[0] = 0;
    save.written = 0;
    // Setting pose past PoseSetSize makes the first step return false when there is no template.
    // The template is read once here and used for every file.
    save.pose = PoseSetSize + 1;
    if (!templatePath[0]) {
        SayWhy(save.why, sizeof save.why, "No model loaded: no poses saved");
        return;
    }
    if (!ReadLwobTemplate(templatePath, save.lwobTemplate, save.failure, sizeof save.failure)) {
        SayWhy(save.why, sizeof save.why, "No poses saved: %s", save.failure);
        return;
    }
    save.stem = StemOf(fileName, StemForWriting);
    save.pose = 1;
    AnnouncePoseSave(save);
}

bool PoseSetSaveStep(PoseSetSave& save)
{
    // A pose counts as written only when all vertexCount points were written and there is at least
    // one point. Only the first failure's reason is kept.
    if (save.pose > PoseSetSize) return false;
    FetchPose(save.pose);
    char reason[ReasonSize];
    if (WriteLwobWithPoints(save.lwobTemplate, save.name.c_str(), vertexCount, DisplaySlot(), reason,
                            sizeof reason) == vertexCount &&
        vertexCount > 0)
        save.written++;
    else if (!save.failure[0])
        memcpy(save.failure, reason, sizeof save.failure);
    // After the last pose, this call still returns true, and why gets the count of poses not
    // saved. The next call returns false.
    if (++save.pose <= PoseSetSize)
        AnnouncePoseSave(save);
    else if (save.written < PoseSetSize)
        SayWhy(save.why, sizeof save.why, "%d of %d pose files not saved: %s", PoseSetSize - save.written,
               (int)PoseSetSize, save.failure);
    return true;
}

// Returns how many pose files were written; why says how many were not and why.
int32_t SavePoseSet(const char* fileName, char* why, size_t whySize)
{
    std::unique_ptr<PoseSetSave> save(new PoseSetSave);
    StartPoseSetSave(*save, fileName);
    while (PoseSetSaveStep(*save)) {
    }
    SayWhy(why, whySize, "%s", save->why);
    return save->written;
}
