// EvaluateFrame on a 65,535-point model with both tracks keyed and all eight
// channels enabled, beside the fastest plain pass over the same pose-bank
// slots: the memory traffic that any evaluation of that frame must pay when
// it reads every slot in full.
//
// Two heads: a dense one, whose every pose moves every point, and a sparse
// one, whose every pose moves at most a fifth of the points (a mouth shape
// moves the mouth, a brow pose the brows), as the poses of a real head do.
#include <benchmark/benchmark.h>

#include "program_main.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "anim/channels.h"
#include "anim/evaluate.h"
#include "anim/interpolation.h"
#include "anim/phoneme_tracks.h"
#include "mesh/mesh_store.h"
#include "playback/transport.h"

namespace {

const int Points = 65535;
const int Rows = 255, Columns = 257;   // the sparse head's points, row by row
const int Frame = 47;

enum Head { NoHead, DenseHead, SparseHead };

// A region of the sparse head's grid: rows [row, row + RegionRows) and
// columns [column, column + RegionColumns), 19.5% of the points.
const int RegionRows = 80, RegionColumns = 160;
struct Region {
    int row, column;
};

// The mouth shapes (poses 33..50) share the lower face; each performance
// group moves a region of its own.
Region RegionOfPose(int p)
{
    if (p >= 33) return Region{150, 48};
    const int g = (p - 1) / 4;
    return Region{(g * 23) % (Rows - RegionRows), (g * 37) % (Columns - RegionColumns)};
}

Vec3f NeutralPoint(int i)
{
    return Vec3f{i * 0.001f, i * 0.002f, (i % Columns) * 0.01f};
}

void KeyTheScene()
{
    ClearPhonemes();
    for (int f = 10; f < 300; f += 12) PhonemeTrack[0][f] = 33 + f % 18;
    for (int f = 5; f < 300; f += 20) PhonemeTrack[1][f] = 33 + (f / 5) % 18;
    for (int c = 0; c < ChannelCount; c++) {
        PerformanceChannel& ch = PerformanceChannels[c];
        ch.enabled = 1;
        GroupPoses(c + 1, ch.links);
        for (int f = 0; f < 300; f++) ch.x[f] = 0.3f, ch.y[f] = -0.4f;
    }
    RebuildKeyLists();
}

void SetUpScene(Head head)
{
    static Head built = NoHead;
    if (built == head) return;
    built = head;
    if (vertexCount != Points) {
        AllocateMeshStore(Points, 1);
        vertexCount = Points;
    }
    groupAnimated[0] = 1;
    for (int i = 0; i < Points; i++) neutral[i] = NeutralPoint(i);
    for (int s = 0; s < PoseSlotCount; s++) {
        Vec3f* slot = PoseSlot(s);
        for (int i = 0; i < Points; i++) {
            if (head == DenseHead) {
                slot[i] = Vec3f{i * 0.001f + s, i * 0.002f - s, s * 0.5f};
                continue;
            }
            slot[i] = neutral[i];
            if (s == 0 || s == RestPoseIndex) continue;
            const Region r = RegionOfPose(s);
            const int row = i / Columns, column = i % Columns;
            if (row >= r.row && row < r.row + RegionRows && column >= r.column && column < r.column + RegionColumns)
                slot[i].z += 0.05f * (1 + s % 5) * (1 + (row - r.row) % 7);
        }
    }
    if (head == DenseHead)
        for (int i = 0; i < Points; i++) neutral[i] = PoseSlot(RestPoseIndex)[i];
    PosesChanged(AllPoses);
    KeyTheScene();
}

// The slots the frame reads: four control poses per track, four links per
// channel, and the neutral.
std::vector<const float*> TouchedSlots()
{
    std::vector<const float*> slots;
    FindPhonemeSegments(Frame);
    int32_t poses[4];
    for (int t = 1; t <= 2; t++) {
        SegmentControlPoses(t, poses);
        for (int32_t p : poses) slots.push_back(reinterpret_cast<const float*>(PoseSlot(p)));
    }
    for (int c = 0; c < ChannelCount; c++)
        for (int k = 0; k < 4; k++)
            slots.push_back(reinterpret_cast<const float*>(PoseSlot(PerformanceChannels[c].links[k])));
    slots.push_back(reinterpret_cast<const float*>(neutral.data()));
    return slots;
}

// The share of the points that each pose the frame reads moves, at most.
double MostMoved()
{
    int most = 0;
    for (int s = 1; s < RestPoseIndex; s++) {
        int moved = 0;
        for (int i = 0; i < Points; i++) moved += memcmp(&PoseSlot(s)[i], &neutral[i], sizeof(Vec3f)) != 0;
        most = std::max(most, moved);
    }
    return (double)most / Points;
}

void Evaluate(benchmark::State& state, Head head)
{
    SetUpScene(head);
    for (auto _ : state) {
        EvaluateFrame(Frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Points);
    state.counters["slots"] = (double)TouchedSlots().size();
    state.counters["moved"] = MostMoved();
}

void BM_EvaluateFrame(benchmark::State& state) { Evaluate(state, DenseHead); }
BENCHMARK(BM_EvaluateFrame)->Unit(benchmark::kMicrosecond);

void BM_EvaluateFrameSparse(benchmark::State& state) { Evaluate(state, SparseHead); }
BENCHMARK(BM_EvaluateFrameSparse)->Unit(benchmark::kMicrosecond);

// The first frame after a pose the frame reads was edited, as after each
// stroke of a brush on that pose: it also looks again at where that pose
// differs from the neutral.
void BM_EvaluateFrameAfterPoseEdit(benchmark::State& state)
{
    SetUpScene(SparseHead);
    for (auto _ : state) {
        PosesChanged(PerformanceChannels[0].links[0]);
        EvaluateFrame(Frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Points);
}
BENCHMARK(BM_EvaluateFrameAfterPoseEdit)->Unit(benchmark::kMicrosecond);

typedef float Float4 __attribute__((vector_size(16)));

inline Float4 Load(const float* p)
{
    Float4 v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(float* p, Float4 v) { memcpy(p, &v, sizeof v); }

// The fastest plain pass found that reads every touched slot once: a block
// of the output that stays in the first-level cache takes the slots four at
// a time. Adding one slot at a time is slower (more passes over the block);
// eight-wide vectors are no faster (memory bound); blocks of 768 to 24,576
// floats all run within noise of each other.
const size_t StreamBlock = 3072;

// out[b, e) = (first ? 0 : out) + the sum of four slots.
void AddFourSlots(const float* const* slots, bool first, float* out, size_t b, size_t e)
{
    const float *s0 = slots[0], *s1 = slots[1], *s2 = slots[2], *s3 = slots[3];
    size_t j = b;
    if (first) {
        for (; j + 4 <= e; j += 4) Store(out + j, (Load(s0 + j) + Load(s1 + j)) + (Load(s2 + j) + Load(s3 + j)));
        for (; j < e; j++) out[j] = (s0[j] + s1[j]) + (s2[j] + s3[j]);
    } else {
        for (; j + 4 <= e; j += 4)
            Store(out + j, Load(out + j) + ((Load(s0 + j) + Load(s1 + j)) + (Load(s2 + j) + Load(s3 + j))));
        for (; j < e; j++) out[j] += (s0[j] + s1[j]) + (s2[j] + s3[j]);
    }
}

void StreamSlots(const float* const* slots, size_t count, float* out, size_t n)
{
    for (size_t b = 0; b < n; b += StreamBlock) {
        const size_t e = std::min(n, b + StreamBlock);
        size_t s = 0;
        for (; s + 4 <= count; s += 4) AddFourSlots(slots + s, s == 0, out, b, e);
        if (s == 0) std::fill(out + b, out + e, 0.0f);
        for (; s < count; s++) {
            const float* s0 = slots[s];
            size_t j = b;
            for (; j + 4 <= e; j += 4) Store(out + j, Load(out + j) + Load(s0 + j));
            for (; j < e; j++) out[j] += s0[j];
        }
    }
}

void BM_StreamSameSlots(benchmark::State& state)
{
    SetUpScene(DenseHead);
    const std::vector<const float*> slots = TouchedSlots();
    float* out = reinterpret_cast<float*>(DisplaySlot());
    const size_t n = 3 * (size_t)Points, count = slots.size();
    for (auto _ : state) {
        StreamSlots(slots.data(), count, out, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Points);
    state.counters["slots"] = (double)count;
}
BENCHMARK(BM_StreamSameSlots)->Unit(benchmark::kMicrosecond);

}  // namespace

TAVRIN_BENCHMARK_MAIN()
