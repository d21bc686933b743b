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

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/anim/interpolation.h"
#include "core/anim/phoneme_tracks.h"
#include "core/mesh/mesh_store.h"
#include "core/time/transport.h"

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

// The fastest plain pass found that reads every touched slot once: a block
// of the output that stays in the first-level cache takes the slots four at
// a time, with the widest vectors the processor has (as EvaluateFrame uses).
// One or two slots at a time is slower (more passes over the block), eight
// no faster; blocks of 768 to 12,288 floats run within noise of each other.
const size_t StreamBlock = 3072;

#pragma GCC diagnostic ignored "-Wpsabi"   // the vectors never cross a call

template <typename V> __attribute__((always_inline)) inline V Load(const float* p)
{
    V v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <typename V> __attribute__((always_inline)) inline void Store(float* p, const V& v)
{
    memcpy(p, &v, sizeof v);
}

// out[b, e) = (first ? 0 : out) + the sum of count slots (1 or 4).
template <typename V, int count>
__attribute__((always_inline)) inline void AddSlots(const float* const* slots, bool first, float* out, size_t b,
                                                    size_t e)
{
    const size_t width = sizeof(V) / sizeof(float);
    const float* s[count];
    for (int k = 0; k < count; k++) s[k] = slots[k];
    size_t j = b;
    for (; j + width <= e; j += width) {
        V sum = Load<V>(s[0] + j);
        for (int k = 1; k < count; k++) sum += Load<V>(s[k] + j);
        Store<V>(out + j, first ? sum : Load<V>(out + j) + sum);
    }
    for (; j < e; j++) {
        float sum = s[0][j];
        for (int k = 1; k < count; k++) sum += s[k][j];
        out[j] = first ? sum : out[j] + sum;
    }
}

template <typename V>
__attribute__((always_inline)) inline void StreamSlots(const float* const* slots, size_t count, float* out, size_t n)
{
    for (size_t b = 0; b < n; b += StreamBlock) {
        const size_t e = std::min(n, b + StreamBlock);
        size_t s = 0;
        for (; s + 4 <= count; s += 4) AddSlots<V, 4>(slots + s, s == 0, out, b, e);
        for (; s < count; s++) AddSlots<V, 1>(slots + s, s == 0, out, b, e);
    }
}

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));

void StreamSlots4(const float* const* slots, size_t count, float* out, size_t n)
{
    StreamSlots<Float4>(slots, count, out, n);
}
#if defined(__x86_64__)
__attribute__((target("avx"))) void StreamSlots8(const float* const* slots, size_t count, float* out, size_t n)
{
    StreamSlots<Float8>(slots, count, out, n);
}
__attribute__((target("avx512f"))) void StreamSlots16(const float* const* slots, size_t count, float* out, size_t n)
{
    StreamSlots<Float16>(slots, count, out, n);
}
#endif

auto WidestStream()
{
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return StreamSlots16;
    if (__builtin_cpu_supports("avx")) return StreamSlots8;
#endif
    return StreamSlots4;
}

void BM_StreamSameSlots(benchmark::State& state)
{
    SetUpScene(DenseHead);
    const std::vector<const float*> slots = TouchedSlots();
    float* out = reinterpret_cast<float*>(DisplaySlot());
    const size_t n = 3 * (size_t)Points, count = slots.size();
    const auto stream = WidestStream();
    for (auto _ : state) {
        stream(slots.data(), count, out, n);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Points);
    state.counters["slots"] = (double)count;
}
BENCHMARK(BM_StreamSameSlots)->Unit(benchmark::kMicrosecond);

}  // namespace

TAVRIN_BENCHMARK_MAIN()
