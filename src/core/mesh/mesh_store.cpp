#include "core/mesh/mesh_store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/base/status.h"

// Model: counts, capacities and arrays, replaced by every base model loaded
// (ResetModelState; a same-size shape only rewrites the display slot).
int32_t vertexCount = 0;
int32_t faceCount = 0;
int32_t surfaceCount = 0;
int32_t faceIndexCount = 0;
int32_t edgeCount = -1;
int32_t visibleEdgeCount = 0;
int32_t vertexCapacity = 0;
int32_t faceCapacity = 0;
int32_t faceIndexCapacity = 0;
int32_t edgeCapacity = 0;
StoreArray<Vec3f> neutral;
StoreArray<Vec3f> vertexNormals;
StoreArray<int32_t> vertexGroup;
StoreArray<Vec3f> poseBank;
StoreArray<int32_t> faceStart;
StoreArray<int32_t> faceEnd;
StoreArray<int32_t> faceSurface;
StoreArray<int32_t> faceIndices;
StoreArray<int32_t> edgeLow;
StoreArray<int32_t> edgeHigh;
StoreArray<int32_t> edgeFace;
char surfaceNames[MaxSurfaceNames][SurfaceNameSize];
uint32_t faceListVersion = 0;

// Editing: the selection and the brush's copies, sized with the model and
// cleared with it; rewritten by every stroke and selection.
StoreArray<Vec3f> undoCopy;
StoreArray<Vec3f> thumbnailSave;
StoreArray<Vec3f> editStart;
StoreArray<Vec3f> editSmoothed;
StoreArray<float> selectionWeight;
StoreArray<int32_t> vertexDrawn;
// The model's files: the template written from it and the file itself.
char templatePath[256];
char modelPath[4096];

// Program: from start-up (ResetMeshStore) on; a model loaded keeps the
// surface panel's states and marks its own surfaces animated, GET "Poses"
// names the pose set, a drag or a take evaluates only what the view drew
// while it runs. The versions only ever grow.
int32_t surfaceState[MaxGroups];
int32_t groupAnimated[MaxGroups];
char posePath[256];
int32_t visibleOnlyEval = 0;
uint32_t poseVersion[PoseSlotCount];

// An array of n zeroes in fresh memory, whatever it held before.
template <class T>
static void Fresh(StoreArray<T>& array, size_t n)
{
    StoreArray<T>().swap(array);
    array.resize(n);
}

void AllocateMeshStore(int32_t V, int32_t F, int32_t minFaceIndices)
{
    if (V < 0) V = 0;
    if (F < 0) F = 0;
    const int32_t faceSlots = (int32_t)(1.5 * F);
    vertexCapacity = V;
    faceCapacity = std::max(faceSlots, F);
    faceIndexCapacity = std::max(35 * faceSlots, minFaceIndices);
    // A face of n vertices yields at most n edges, so the index count bounds
    // the edge count whatever the faces look like.
    edgeCapacity = std::max(18 * faceSlots, minFaceIndices);

    for (auto* v : {&neutral, &vertexNormals, &undoCopy, &thumbnailSave, &editStart, &editSmoothed})
        Fresh(*v, (size_t)V);
    Fresh(selectionWeight, (size_t)V);
    Fresh(vertexGroup, (size_t)V);
    Fresh(vertexDrawn, (size_t)V);
    Fresh(poseBank, (size_t)PoseSlotCount * V);
    for (auto* v : {&faceStart, &faceEnd, &faceSurface}) Fresh(*v, (size_t)faceCapacity);
    Fresh(faceIndices, (size_t)faceIndexCapacity);
    for (auto* v : {&edgeLow, &edgeHigh, &edgeFace}) Fresh(*v, (size_t)edgeCapacity);
    faceListVersion++;
    PosesChanged(AllPoses);
}

void FreeMeshStore()
{
    for (auto* v : {&neutral, &vertexNormals, &undoCopy, &thumbnailSave, &editStart, &editSmoothed, &poseBank})
        Fresh(*v, 0);
    Fresh(selectionWeight, 0);
    for (auto* v : {&vertexGroup, &vertexDrawn, &faceStart, &faceEnd, &faceSurface, &faceIndices, &edgeLow,
                    &edgeHigh, &edgeFace})
        Fresh(*v, 0);
    vertexCapacity = faceCapacity = faceIndexCapacity = edgeCapacity = 0;
}

void PosesChanged(int slot)
{
    if (slot == AllPoses) {
        for (uint32_t& v : poseVersion) v++;
    } else if (slot >= 0 && slot < PoseSlotCount) {
        poseVersion[slot]++;
    }
}

void StorePose(int p)
{
    if (p < 1 || p > RestPoseIndex || vertexCount <= 0) return;
    std::memcpy(PoseSlot(p), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount);
    PosesChanged(p);
}

void FetchPose(int p)
{
    if (p < 1 || p > RestPoseIndex || vertexCount <= 0) return;
    std::memcpy(DisplaySlot(), PoseSlot(p), sizeof(Vec3f) * (size_t)vertexCount);
}

void ResetModelState(int32_t V, int32_t F, int32_t minFaceIndices)
{
    FreeMeshStore();
    AllocateMeshStore(V, F, minFaceIndices);
    vertexCount = faceCount = surfaceCount = faceIndexCount = 0;
    edgeCount = -1;
    visibleEdgeCount = 0;
    memset(surfaceNames, 0, sizeof surfaceNames);
    templatePath[0] = 0;
    modelPath[0] = 0;
}

void ResetMeshStore()
{
    ResetModelState(1000, 1000);
    for (int32_t& s : surfaceState) s = SurfaceEditable;
    memset(groupAnimated, 0, sizeof groupAnimated);
    visibleOnlyEval = 0;
    posePath[0] = 0;
}

void ComputeVertexNormals()
{
    if (vertexCount <= 0) return;
    const Vec3f* pos = DisplaySlot();
    Vec3f* nrm = vertexNormals.data();
    std::fill(nrm, nrm + vertexCount, Vec3f{0, 0, 0});
    for (int32_t f = 0; f < faceCount; f++) {
        const int32_t s = faceStart[f], e = faceEnd[f];
        // Faces of one or two vertices have no plane; they add nothing.
        if (e - s < 3) continue;
        const Vec3f p0 = pos[faceIndices[s]], p1 = pos[faceIndices[s + 1]], p2 = pos[faceIndices[s + 2]];
        const Vec3f a{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        const Vec3f b{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
        const Vec3f n{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
        for (int32_t k = s; k < e; k++) {
            Vec3f& v = nrm[faceIndices[k]];
            v.x += n.x; v.y += n.y; v.z += n.z;
        }
    }
    for (int32_t i = 0; i < vertexCount; i++) {
        Vec3f& v = nrm[i];
        const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        if (len > 0.0f) { v.x /= len; v.y /= len; v.z /= len; }
    }
}

void CountVisibleEdges()
{
    int32_t visible = 0;
    for (int32_t e = 0; e < edgeCount; e++) {
        const int32_t s = faceSurface[edgeFace[e]];
        if (s < 0 || s >= MaxGroups || surfaceState[s] < SurfaceHidden) visible++;
    }
    visibleEdgeCount = visible;
}

void BuildEdgeList()
{
    edgeCount = 0;
    std::unordered_map<uint64_t, int32_t> seen;
    seen.reserve((size_t)faceIndexCount);
    auto offer = [&](int32_t a, int32_t b, int32_t f) {
        if (a > b) std::swap(a, b);
        const uint64_t key = ((uint64_t)(uint32_t)a << 32) | (uint32_t)b;
        if (!seen.emplace(key, edgeCount).second) return;
        if (edgeCount >= edgeCapacity) return;   // cannot happen: capacity >= index count
        edgeLow[edgeCount] = a;
        edgeHigh[edgeCount] = b;
        edgeFace[edgeCount] = f;
        edgeCount++;
    };
    for (int32_t f = 0; f < faceCount; f++) {
        const int32_t s = faceStart[f], e = faceEnd[f];
        if (e <= s) continue;
        for (int32_t k = s; k < e - 1; k++) offer(faceIndices[k], faceIndices[k + 1], f);
        offer(faceIndices[e - 1], faceIndices[s], f);
    }
    SetStatus("made %d line segments", edgeCount);
    CountVisibleEdges();
}

void AssignVertexGroups()
{
    for (int32_t f = 0; f < faceCount; f++) {
        const int32_t surface = faceSurface[f];
        if (surface < 0 || surface >= MaxGroups || surfaceState[surface] != SurfaceEditable) continue;
        for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) vertexGroup[faceIndices[k]] = surface;
    }
}
