/*
 * Loads models and pose sets from LWOB files into the shared mesh store and writes pose sets back
 * out. LoadModel decides from the point count whether a file is a new base model, which rebuilds
 * faces and surfaces and fills pose slots from its points, or another shape of the current model,
 * which replaces the displayed points. Pose files belong together through a stem followed by a
 * four-digit number, .0001.lwo upward. LoadPoseSet reads them into pose slots 1 to PoseSetSize and
 * does nothing without a loaded model, while SavePoseSet writes them through the template that
 * LoadModel kept and refuses without one.
 */
#include "formats/model_commands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/frames.h"
#include "base/reasons.h"
#include "base/status.h"
#include "formats/lwob_reader.h"
#include "formats/template_file.h"
#include "formats/template_writer.h"
#include "mesh/mesh_store.h"
#include "mesh/view_state.h"

// Surface number (1-based, as the file has it) to surface index. Number 0,
// which LWOB writers do not produce, and numbers beyond the surface tables
// both go to index 0, so no face ever points outside groupAnimated or
// surfaceState.
static int32_t SurfaceIndexOf(int32_t surfaceNumber)
{
    // Number 1 becomes index 0 and number 3 becomes index 2; number 0 gives -1 and so falls to 0,
    // as does any result at or past MaxGroups.
    const int32_t index = (int32_t)(uint16_t)surfaceNumber - 1;
    return index >= 0 && index < MaxGroups ? index : 0;
}

static void FitViewToDisplaySlot()
{
    // Bounds come from the display slot, so the view fits the shape now shown.
    BoundsOf(DisplaySlot(), vertexCount, &boundsMin, &boundsMax);
    FitViewToBounds(boundsMin, boundsMax);
}

// Returns ModelNotLoaded with why set when the file cannot be read or has no points,
// ModelBaseLoaded when its point count differs from the current model's, and ModelShapeLoaded
// otherwise. A failed template copy does not stop the load and only sets why.
int LoadModel(const char* fileName, const char* templateFolder, char* why, size_t whySize, bool posesUnread)
{
    SayWhy(why, whySize, "%s", "");
    ShowStatusNow("Loading %s", fileName);
    LwobObject* object = templateFolder ? LwobLoadKeepingBytes(fileName) : objectLoader.Load(fileName);
    if (!object) {
        SayWhy(why, whySize, "Can't read %s: %s", fileName, objectLoadError);
        return ModelNotLoaded;
    }
    const int32_t n = objectLoader.PointCount(object);
    if (n <= 0) {
        objectLoader.Release(object);
        SayWhy(why, whySize, "Can't read %s: it has no points", fileName);
        return ModelNotLoaded;
    }
    // An equal point count means another shape of the loaded model: faces, surfaces and pose slots
    // are kept and the displayed points change.
    const bool newBase = n != vertexCount;
    vertexCount = n;
    if (newBase) {
        surfaceCount = objectLoader.SurfaceCount(object);
        faceCount = objectLoader.PolygonCount(object);
        FreeMeshStore();
        // Sized from the file itself, so no model can overflow the store.
        AllocateMeshStore(n, faceCount, object->indexCount);
        edgeCount = -1;
        visibleEdgeCount = 0;
    }

    ShowStatusNow("Parsing %s ->verts", fileName);
    const Vec3f* const points = object->points;   // the object's, until it is released
    if (!newBase) {   // a new store is all zeros already
        std::fill(vertexGroup.begin(), vertexGroup.begin() + n, 0);
        std::fill(selectionWeight.begin(), selectionWeight.begin() + n, 0.0f);
    }

    char templateFailure[ReasonSize] = "";
    if (newBase) {
        ShowStatusNow("Parsing %s ->faces", fileName);
        faceIndexCount = 0;
        for (int32_t f = 0; f < faceCount; f++) {
            const LwobPolygon* polygon = objectLoader.PolygonAt(object, f);
            const int32_t surface = SurfaceIndexOf(polygon->surface);
            faceStart[f] = faceIndexCount;
            for (int32_t k = 0; k < polygon->vertexCount; k++) {
                const int32_t v = polygon->indices[k];
                // indexCount, which sized the store, is the sum of all polygon vertex counts, so
                // faceIndexCount stays within it.
                faceIndices[faceIndexCount++] = v;
                // A vertex shared by faces of different surfaces ends up in the group of the last
                // such face.
                vertexGroup[v] = surface;
            }
            faceEnd[f] = faceIndexCount;
            faceSurface[f] = surface;
            groupAnimated[surface] = 1;
        }
        memset(surfaceNames, 0, sizeof surfaceNames);
        // Only the first MaxSurfaceNames names are copied, and each is cut to fit SurfaceNameSize.
        for (int32_t s = 0; s < std::min<int32_t>(surfaceCount, MaxSurfaceNames); s++) {
            const LwobSurface* surface = objectLoader.SurfaceAt(object, s);
            snprintf(surfaceNames[s], SurfaceNameSize, "%s", surface->name.c_str());
        }
        // The template is written from the very bytes that were parsed, so it
        // always matches the faces and surfaces now in the store.
        templatePath[0] = 0;
        snprintf(modelPath, sizeof modelPath, "%s", fileName);
        // On failure templatePath is emptied, so SavePoseSet refuses to save; the reason is
        // reported once loading ends.
        if (templateFolder &&
            !WriteTemplateFile(templateFolder, object->fileData.get(), object->fileSize, templatePath,
                               sizeof templatePath, templateFailure, sizeof templateFailure))
            templatePath[0] = 0;
    }

    ShowStatusNow("totalverts = %d  totalfaces = %d", vertexCount, faceCount);
    if (newBase) {
        // With posesUnread, slots 1 to PoseSetSize are left for a pose set to fill; slot 0 and any
        // slot past the set take the new points.
        for (int s = 0; s < PoseSlotCount; s++)
            if (!posesUnread || s < 1 || s > PoseSetSize) std::copy(points, points + n, PoseSlot(s));
        std::copy(points, points + n, neutral.begin());
    }
    std::copy(points, points + n, DisplaySlot());
    // Released only after the last copy from points.
    objectLoader.Release(object);
    FitViewToDisplaySlot();
    ComputeVertexNormals();
    if (templateFailure[0])
        SayWhy(why, whySize, "Can't keep a copy of %s to save poses from: %s", fileName, templateFailure);
    return newBase ? ModelBaseLoaded : ModelShapeLoaded;
}

// LoadPoseFile into any slot: the first points of destination take the
// file's points, as many as both have. Returns how many that was, or -1 when
// the file cannot be read.
static int32_t LoadPoseInto(const char* fileName, Vec3f* destination, int32_t* filePoints, char* why,
                            size_t whySize)
{
    ShowStatusNow("Loading %s", fileName);
    LwobObject* object = LwobLoadPoints(fileName);
    if (!object) {
        SayWhy(why, whySize, "Can't read %s: %s", fileName, objectLoadError);
        return -1;
    }
    ShowStatusNow("Parsing %s", fileName);
    // A 500-point file loaded into a 480-point model copies 480 points; a 300-point file copies
    // 300 and leaves the rest of destination as it was.
    const int32_t n = std::max(0, std::min(objectLoader.PointCount(object), vertexCount));
    if (n > 0) memcpy(destination, object->points, sizeof(Vec3f) * (size_t)n);
    // The file's full count, so callers can tell a file that does not match the model.
    if (filePoints) *filePoints = objectLoader.PointCount(object);
    objectLoader.Release(object);
    return n;
}

bool LoadPoseFile(const char* fileName, int32_t* filePoints, char* why, size_t whySize)
{
    return LoadPoseInto(fileName, DisplaySlot(), filePoints, why, whySize) >= 0;
}

// 'poses/face.0001.lwo' gives 'poses/face'. For reading the stem ends at the first dot after the
// leading ones; the writing form also ends it at a newline or tab. The result is cut to size - 1
// characters.
void PoseSetStem(const char* fileName, char* stem, size_t size, StemUse use)
{
    if (size == 0) return;
    const char* slash = strrchr(fileName, '/');
    const char* own = slash ? slash + 1 : fileName;
    while (*own == '.') own++;   // ".face.0001.lwo" has the stem ".face"
    const size_t cut = (size_t)(own - fileName) + strcspn(own, use == StemForReading ? "." : ".\n\t");
    snprintf(stem, size, "%.*s", (int)std::min(cut, size - 1), fileName);
}

std::vector<std::string> PoseSetFileNames(const char* fileName)
{
    // The stem is a prefix of fileName, so strlen + 1 bytes always hold it.
    std::string stem(strlen(fileName) + 1, '\0');
    PoseSetStem(fileName, stem.data(), stem.size(), StemForReading);
    // Trims to the stem's length so the suffix follows the stem itself rather than the trailing
    // NULs.
    stem.resize(strlen(stem.c_str()));
    std::vector<std::string> names;
    char number[16];
    for (int p = 1; p <= PoseSetSize; p++) {
        // Pose 7 gives '.0007.lwo'.
        snprintf(number, sizeof number, ".%04d.lwo", p);
        names.push_back(stem + number);
    }
    return names;
}

// Lists the files the session depends on, each with a description: the model, every file name of
// the set posePath belongs to, and the sound when one is loaded.
std::vector<NamedFile> LoadedFiles()
{
    std::vector<NamedFile> files;
    if (modelPath[0]) files.push_back({modelPath, "the loaded model"});
    if (posePath[0])
        for (const std::string& name : PoseSetFileNames(posePath)) files.push_back({name, "the loaded pose file"});
    if (SoundLoaded && soundPath[0]) files.push_back({soundPath, "the loaded sound"});
    return files;
}

void ReadSetPose(const char* stem, int p, Vec3f* destination, const Vec3f* before, PoseSetReport* report)
{
    std::vector<char> name(strlen(stem) + 16);
    snprintf(name.data(), name.size(), "%s.%04d.lwo", stem, p);
    ShowStatusNow("loading %s.", name.data());
    int32_t filePoints = 0;
    const int32_t n = LoadPoseInto(name.data(), destination, &filePoints, nullptr, 0);
    struct stat st;
    // A file that loads counts as read; one that does not exist counts as missing; any other
    // failure counts as unreadable.
    if (n >= 0) {
        report->read++;
        if (filePoints != vertexCount) report->otherPointCount++;
    } else if (stat(name.data(), &st) != 0 && errno == ENOENT) {
        report->missing++;
    } else if (report->unreadable++ == 0) {
        const char* slash = strrchr(name.data(), '/');
        // Only the first unreadable file's base name and reason are kept.
        report->firstUnreadable = std::string(slash ? slash + 1 : name.data()) + ": " + objectLoadError;
    }
    // Points the file did not supply come from before, so a missing or short file repeats the
    // previous pose there.
    const int32_t from = std::max(n, 0);
    if (from < vertexCount)
        memcpy(destination + from, before + from, sizeof(Vec3f) * (size_t)(vertexCount - from));
}

void ShowPoseSetReport(const PoseSetReport& found)
{
    // The reason goes last: it is the part a short status line may lose.
    std::string note;
    if (found.missing > 0) note += "  " + std::to_string(found.missing) + " of " + std::to_string(PoseSetSize) + " pose files missing";
    if (found.otherPointCount > 0) note += "  " + std::to_string(found.otherPointCount) + " with another point count";
    if (found.unreadable == 1) note += "  Can't read " + found.firstUnreadable;
    if (found.unreadable > 1)
        note += "  " + std::to_string(found.unreadable) + " of " + std::to_string(PoseSetSize) + " pose files unreadable, the first " +
                found.firstUnreadable;
    ShowStatusNow("totalverts - %d%s", vertexCount, note.c_str());
}

int32_t LoadPoseSet(const char* fileName, PoseSetReport* report)
{
    PoseSetReport found;
    // Without a model the report counts every file as missing and nothing is read.
    found.missing = PoseSetSize;
    if (report) *report = found;
    if (vertexCount <= 0) return 0;
    found.missing = 0;
    std::string stem(strlen(fileName) + 1, '\0');
    PoseSetStem(fileName, stem.data(), stem.size(), StemForReading);
    stem.resize(strlen(stem.c_str()));
    // As LoadPoseFile into the display slot and StorePose(p), with one copy
    // instead of two: the display slot would hold the pose before (the shown
    // shape before the first) wherever the file does not reach.
    PoseSetReport counts;
    // Pose 1 falls back on the display slot and each later pose on the one before it.
    for (int p = 1; p <= PoseSetSize; p++)
        ReadSetPose(stem.c_str(), p, PoseSlot(p), p == 1 ? DisplaySlot() : PoseSlot(p - 1), &counts);
    PosesChanged(AllPoses);
    ShowPoseSetReport(counts);
    // The display slot returns to the neutral shape once the set is read.
    memcpy(DisplaySlot(), neutral.data(), sizeof(Vec3f) * (size_t)vertexCount);
    if (report) *report = counts;
    return counts.read;
}

// Writes stem.0001.lwo onward from the kept template and returns how many files were written with
// every point; why gets the number not written and the first reason.
int32_t SavePoseSet(const char* fileName, char* why, size_t whySize)
{
    SayWhy(why, whySize, "%s", "");
    LwobTemplate lwobTemplate;
    char failure[ReasonSize] = "";
    if (!templatePath[0]) {
        SayWhy(why, whySize, "No model loaded: no poses saved");
        return 0;
    }
    if (!ReadLwobTemplate(templatePath, lwobTemplate, failure, sizeof failure)) {
        SayWhy(why, whySize, "No poses saved: %s", failure);
        return 0;
    }
    std::string stem(strlen(fileName) + 1, '\0');
    // The writing form of the stem, which also ends at a newline or tab.
    PoseSetStem(fileName, stem.data(), stem.size());
    stem.resize(strlen(stem.c_str()));
    std::vector<char> name(stem.size() + 16);
    int32_t written = 0;
    for (int p = 1; p <= PoseSetSize; p++) {
        snprintf(name.data(), name.size(), "%s.%04d.lwo", stem.c_str(), p);
        ShowStatusNow("saving %s. totalverts=%d", name.data(), vertexCount);
        FetchPose(p);
        char reason[ReasonSize];
        // A file counts only when all vertexCount points were written, taken from the display slot
        // once FetchPose(p) has run; failure keeps the first reason over all poses.
        if (WriteLwobWithPoints(lwobTemplate, name.data(), vertexCount, DisplaySlot(), reason, sizeof reason) ==
                vertexCount &&
            vertexCount > 0)
            written++;
        else if (!failure[0])
            memcpy(failure, reason, sizeof failure);
    }
    if (written < PoseSetSize)
        SayWhy(why, whySize, "%d of %d pose files not saved: %s", PoseSetSize - written, (int)PoseSetSize, failure);
    return written;
}
