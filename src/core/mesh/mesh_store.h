// The mesh store: the one model the program works on. Global arrays and
// counts that every subsystem reads and writes directly on the program thread.
//
// The arrays are sized by AllocateMeshStore and live until the next
// FreeMeshStore; loading a model with a different point count replaces them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "core/base/vec3f.h"

enum {
    PoseSlotCount = 52,   // 0 display, 1..50 poses, 51 rest
    DisplaySlotIndex = 0,
    RestPoseIndex = 51,
    MaxSurfaceNames = 100,
    SurfaceNameSize = 255,
    MaxGroups = 256,      // size of groupAnimated and surfaceState
    MaxFaceVertices = 256,
};

enum SurfaceState : int32_t {
    SurfaceEditable = 0,
    SurfaceLocked = 1,
    SurfaceHidden = 2,
};

// The arrays come zeroed from the system, and a page of them costs nothing
// until it is first written: what a run never writes (the editing copies and
// the spare capacity of a command-line export) is never touched. So an array
// is sized once, from empty: resize() of one that had shrunk would not clear
// the elements it takes back.
template <class T>
struct ZeroedAllocator {
    using value_type = T;
    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = calloc(n ? n : 1, sizeof(T));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { free(p); }
    template <class U>
    void construct(U*) {}   // already zero
    template <class U, class... Args>
    void construct(U* p, Args&&... args) { ::new ((void*)p) U(std::forward<Args>(args)...); }
    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const { return true; }
};
template <class T>
using StoreArray = std::vector<T, ZeroedAllocator<T>>;

// Counts. vertexCount and faceCount are 0 until a model is loaded; edgeCount
// is -1 until the edge list is first built.
extern int32_t vertexCount;
extern int32_t faceCount;
extern int32_t surfaceCount;
extern int32_t faceIndexCount;
extern int32_t edgeCount;
extern int32_t visibleEdgeCount;

// Capacities of the arrays below, set by AllocateMeshStore.
extern int32_t vertexCapacity;
extern int32_t faceCapacity;
extern int32_t faceIndexCapacity;
extern int32_t edgeCapacity;

// Per-vertex arrays (vertexCapacity entries).
extern StoreArray<Vec3f> neutral;
extern StoreArray<Vec3f> vertexNormals;
extern StoreArray<Vec3f> undoCopy;
extern StoreArray<Vec3f> thumbnailSave;
extern StoreArray<Vec3f> editStart;
extern StoreArray<Vec3f> editSmoothed;
extern StoreArray<float> selectionWeight;
extern StoreArray<int32_t> vertexGroup;
extern StoreArray<int32_t> vertexDrawn;

// 52 slots of vertexCapacity points each; slot s starts at s * vertexCount
// (the slots are packed by the current vertexCount, not the capacity).
extern StoreArray<Vec3f> poseBank;

// Faces of the base model in file order: face f uses
// faceIndices[faceStart[f]] .. faceIndices[faceEnd[f] - 1].
extern StoreArray<int32_t> faceStart;
extern StoreArray<int32_t> faceEnd;
extern StoreArray<int32_t> faceSurface;
extern StoreArray<int32_t> faceIndices;

// Unique undirected edges in order of first appearance.
extern StoreArray<int32_t> edgeLow;
extern StoreArray<int32_t> edgeHigh;
extern StoreArray<int32_t> edgeFace;

extern char surfaceNames[MaxSurfaceNames][SurfaceNameSize];
extern int32_t surfaceState[MaxGroups];
extern int32_t groupAnimated[MaxGroups];

extern int32_t visibleOnlyEval;
extern char templatePath[256];
extern char modelPath[4096];   // the base model's own file, which no write may replace
extern char posePath[256];

// Slot s of the pose bank as a flat run of vertexCount points.
inline Vec3f* PoseSlot(int s) { return poseBank.data() + (size_t)s * (size_t)vertexCount; }
inline Vec3f* DisplaySlot() { return poseBank.data(); }

// Allocates every array for V vertices and F faces (1.5 x F face slots, 35
// indices and 18 edges per slot). minFaceIndices raises the index and edge
// room to what a particular model needs, so no model can overflow the store.
// Every array comes zeroed, in memory no one has written yet; leaves the counts.
void AllocateMeshStore(int32_t V, int32_t F, int32_t minFaceIndices = 0);
void FreeMeshStore();
// Counts the allocations: faces are only ever written into a freshly
// allocated store, so what was derived from the faces (the edit tools' lists
// of the faces around each vertex) is current while this number stays.
extern uint32_t faceListVersion;

void StorePose(int p);   // slot p = display slot, 1 <= p <= 51 (calls PosesChanged(p))
void FetchPose(int p);   // display slot = slot p, 1 <= p <= 51
// Versions of the pose-bank slots. Frame evaluation keeps, per slot, where the
// slot differs from the neutral and trusts it while the slot's version stays
// the same. So every writer of a slot 1..51 or of the neutral calls
// PosesChanged once it has written: with the slot number, or with AllPoses
// for the neutral or for many slots. AllocateMeshStore (whose callers fill
// the slots before anything is evaluated) and StorePose call it themselves.
enum { AllPoses = -1 };
extern uint32_t poseVersion[PoseSlotCount];
void PosesChanged(int slot);

// The model's state (counts, arrays, names, the template and model paths)
// replaced by an empty store for V points and F faces: each base model
// loaded starts from here. The versions only ever grow.
void ResetModelState(int32_t V, int32_t F, int32_t minFaceIndices = 0);
// Start: an empty store of 1000 points and faces, every surface editable and
// none animated, no pose set, every vertex evaluated.
void ResetMeshStore();

void ComputeVertexNormals();
void BuildEdgeList();    // also says "made %d line segments" and recounts
void CountVisibleEdges();
void AssignVertexGroups();
