// EvaluateFrame on a 65,535-point model with both tracks keyed and all eight
// channels enabled, beside a plain sum over the same pose-bank slots: the
// memory traffic that any evaluation of that frame must pay.
#include <benchmark/benchmark.h>

#include "program_main.h"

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
const int Frame = 47;

void SetUpScene()
{
    static bool done = false;
    if (done) return;
    done = true;
    AllocateMeshStore(Points, 1);
    vertexCount = Points;
    groupAnimated[0] = 1;
    for (int s = 0; s < PoseSlotCount; s++)
        for (int i = 0; i < Points; i++) PoseSlot(s)[i] = Vec3f{i * 0.001f + s, i * 0.002f - s, s * 0.5f};
    for (int i = 0; i < Points; i++) neutral[i] = PoseSlot(51)[i];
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

void BM_EvaluateFrame(benchmark::State& state)
{
    SetUpScene();
    for (auto _ : state) {
        EvaluateFrame(Frame);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Points);
    state.counters["slots"] = (double)TouchedSlots().size();
}
BENCHMARK(BM_EvaluateFrame)->Unit(benchmark::kMicrosecond);

void BM_StreamSameSlots(benchmark::State& state)
{
    SetUpScene();
    const std::vector<const float*> slots = TouchedSlots();
    float* out = reinterpret_cast<float*>(DisplaySlot());
    const size_t n = 3 * (size_t)Points, count = slots.size();
    for (auto _ : state) {
        for (size_t j = 0; j < n; j++) {
            float sum = 0;
            for (size_t s = 0; s < count; s++) sum += slots[s][j];
            out[j] = sum;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Points);
    state.counters["slots"] = (double)count;
}
BENCHMARK(BM_StreamSameSlots)->Unit(benchmark::kMicrosecond);

}  // namespace

TAVRIN_BENCHMARK_MAIN()
