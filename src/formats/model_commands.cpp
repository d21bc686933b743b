#include "formats/model_commands.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
    const int32_t index = (int32_t)(uint16_t)surfaceNumber - 1;
    return index >= 0 && index < MaxGroups ? index : 0;
}

static void FitViewToDisplaySlot()
{
    const Vec3f* p = DisplaySlot();
    Vec3f lo = {0, 0, 0}, hi = {0, 0, 0};
    if (vertexCount > 0) lo = hi = p[0];
    for (int32_t i = 1; i < vertexCount; i++) {
        lo.x = std::min(lo.x, p[i].x); hi.x = std::max(hi.x, p[i].x);
        lo.y = std::min(lo.y, p[i].y); hi.y = std::max(hi.y, p[i].y);
        lo.z = std::min(lo.z, p[i].z); hi.z = std::max(hi.z, p[i].z);
    }
    boundsMin = lo;
    boundsMax = hi;
    FitViewToBounds(lo, hi);
}

int LoadModel(const char* fileName)
{
    ShowStatusNow("Loading %s", fileName);
    LwobObject* object = LwobLoadKeepingBytes(fileName);
    if (!object) {
        ShowStatusNow("Can't read %s: %s", fileName, objectLoadError);
        return ModelNotLoaded;
    }
    const int32_t n = objectLoader.PointCount(object);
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
    std::vector<Vec3f> points(object->points, object->points + n);
    std::fill(vertexGroup.begin(), vertexGroup.begin() + n, 0);
    std::fill(selectionWeight.begin(), selectionWeight.begin() + n, 0.0f);

    char templateFailure[300] = "";
    if (newBase) {
        ShowStatusNow("Parsing %s ->faces", fileName);
        faceIndexCount = 0;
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
        memset(surfaceNames, 0, sizeof surfaceNames);
        for (int32_t s = 0; s < std::min<int32_t>(surfaceCount, MaxSurfaceNames); s++) {
            const LwobSurface* surface = objectLoader.SurfaceAt(object, s);
            snprintf(surfaceNames[s], SurfaceNameSize, "%s", surface->name.c_str());
        }
        // The template is written from the very bytes that were parsed, so it
        // always matches the faces and surfaces now in the store.
        char why[200];
        if (!WriteTemplateFile(object->fileData.get(), object->fileSize, templatePath, sizeof templatePath,
                               why, sizeof why)) {
            templatePath[0] = 0;
            snprintf(templateFailure, sizeof templateFailure, "%s", why);
        }
    }
    objectLoader.Release(object);

    ShowStatusNow("totalverts = %d  totalfaces = %d", vertexCount, faceCount);
    if (newBase) {
        for (int s = 0; s < PoseSlotCount; s++)
            std::copy(points.begin(), points.end(), PoseSlot(s));
        std::copy(points.begin(), points.end(), neutral.begin());
    }
    std::copy(points.begin(), points.end(), DisplaySlot());
    FitViewToDisplaySlot();
    ComputeVertexNormals();
    if (templateFailure[0])
        ShowStatusNow("Can't keep a copy of %s to save poses from: %s", fileName, templateFailure);
    return newBase ? ModelBaseLoaded : ModelShapeLoaded;
}

// LoadPoseFile into any slot: the first points of destination take the
// file's points, as many as both have. Returns how many that was, or -1 when
// the file cannot be read.
static int32_t LoadPoseInto(const char* fileName, Vec3f* destination, int32_t* filePoints)
{
    ShowStatusNow("Loading %s", fileName);
    LwobObject* object = objectLoader.Load(fileName);
    if (!object) {
        ShowStatusNow("Can't read %s: %s", fileName, objectLoadError);
        return -1;
    }
    ShowStatusNow("Parsing %s", fileName);
    const int32_t n = std::max(0, std::min(objectLoader.PointCount(object), vertexCount));
    if (n > 0) memcpy(destination, object->points, sizeof(Vec3f) * (size_t)n);
    if (filePoints) *filePoints = objectLoader.PointCount(object);
    objectLoader.Release(object);
    return n;
}

bool LoadPoseFile(const char* fileName, int32_t* filePoints)
{
    return LoadPoseInto(fileName, DisplaySlot(), filePoints) >= 0;
}

void PoseSetStem(const char* fileName, char* stem, size_t size, StemUse use)
{
    if (size == 0) return;
    const char* slash = strrchr(fileName, '/');
    const char* own = slash ? slash + 1 : fileName;
    while (*own == '.') own++;   // ".face.0001.lwo" has the stem ".face"
    const size_t cut = (size_t)(own - fileName) + strcspn(own, use == StemForReading ? "." : ".\n\t");
    snprintf(stem, size, "%.*s", (int)std::min(cut, size - 1), fileName);
}

int32_t LoadPoseSet(const char* fileName)
{
    if (vertexCount <= 0) return 0;
    std::string stem(strlen(fileName) + 1, '\0');
    PoseSetStem(fileName, stem.data(), stem.size(), StemForReading);
    stem.resize(strlen(stem.c_str()));
    std::vector<char> name(stem.size() + 16);
    int32_t read = 0, missing = 0, otherSize = 0;
    for (int p = 1; p <= PoseSetSize; p++) {
        snprintf(name.data(), name.size(), "%s.%04d.lwo", stem.c_str(), p);
        ShowStatusNow("loading %s.", name.data());
        // As LoadPoseFile into the display slot and StorePose(p), with one
        // copy instead of two: the display slot would hold the pose before
        // (the shown shape before the first) wherever the file does not reach.
        int32_t filePoints = 0;
        const int32_t n = LoadPoseInto(name.data(), PoseSlot(p), &filePoints);
        if (n >= 0) {
            read++;
            if (filePoints != vertexCount) otherSize++;
        } else {
            missing++;
        }
        const Vec3f* before = p == 1 ? DisplaySlot() : PoseSlot(p - 1);
        const int32_t from = std::max(n, 0);
        if (from < vertexCount)
            memcpy(PoseSlot(p) + from, before + from, sizeof(Vec3f) * (size_t)(vertexCount - from));
    }
    char note[120] = "";
    if (missing > 0)
        snprintf(note, sizeof note, "  %d of %d pose files missing", missing, (int)PoseSetSize);
    if (otherSize > 0)
        snprintf(note + strlen(note), sizeof note - strlen(note), "  %d with another point count", otherSize);
    ShowStatusNow("totalverts - %d%s", vertexCount, note);
    memcpy(DisplaySlot(), neutral.data(), sizeof(Vec3f) * (size_t)vertexCount);
    return read;
}

int32_t SavePoseSet(const char* fileName)
{
    if (!templatePath[0]) {
        ShowStatusNow("No model loaded: no poses saved");
        return 0;
    }
    std::string stem(strlen(fileName) + 1, '\0');
    PoseSetStem(fileName, stem.data(), stem.size());
    stem.resize(strlen(stem.c_str()));
    std::vector<char> name(stem.size() + 16);
    int32_t written = 0;
    char firstFailure[StatusTextSize] = "";
    for (int p = 1; p <= PoseSetSize; p++) {
        snprintf(name.data(), name.size(), "%s.%04d.lwo", stem.c_str(), p);
        ShowStatusNow("saving %s. totalverts=%d", name.data(), vertexCount);
        FetchPose(p);
        if (WriteLwobFromTemplate(templatePath, name.data(), vertexCount, DisplaySlot()) == vertexCount &&
            vertexCount > 0)
            written++;
        else if (!firstFailure[0])
            memcpy(firstFailure, statusText, sizeof firstFailure);
    }
    if (written < PoseSetSize)
        ShowStatusNow("%d of %d pose files not saved: %s", PoseSetSize - written, (int)PoseSetSize,
                      firstFailure);
    return written;
}

bool GetModelChosen(const char* name)
{
    const bool chosen = name && name[0];
    const int result = chosen ? LoadModel(name) : ModelNotLoaded;
    // The edge list is rebuilt whether or not a file was loaded; a reason for
    // failure matters more than the count, so it stays on the status line.
    char kept[StatusTextSize];
    memcpy(kept, statusText, sizeof kept);
    BuildEdgeList();
    if (chosen && strncmp(kept, "Can't", 5) == 0) ShowStatusNow("%s", kept);
    if (vertexCount > 0) memcpy(undoCopy.data(), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount);
    return result == ModelBaseLoaded;
}

bool GetPosesChosen(const char* name)
{
    if (!name || !name[0]) return false;
    snprintf(posePath, sizeof posePath, "%s", name);
    if (vertexCount == 0) {
        ShowStatusNow("No model loaded: load a model before its poses");
        return false;
    }
    LoadPoseSet(name);
    return true;
}

bool PutPosesChosen(const char* name)
{
    if (name && name[0]) SavePoseSet(name);
    return false;
}
