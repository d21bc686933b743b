#include "anim/evaluate.h"

#include <cstddef>
#include <cstring>

#include "anim/channels.h"
#include "anim/interpolation.h"
#include "anim/phoneme_tracks.h"
#include "mesh/mesh_store.h"
#include "base/frames.h"

namespace {

// Everything the vertex pass needs, worked out once per frame. Coordinates are
// handled as one flat run of floats per slot: x, y and z see the same weights,
// so a vertex run [a, b) is the float run [3a, 3b) of every slot.
struct FramePlan {
    const float* neutral;
    float* display;
    const float* track1[4];
    float track1Weights[4];
    int hasTrack2;
    const float* track2[4];
    float track2Weights[4];
    int channelCount;
    const float* channel[ChannelCount][4];
    float channelWeights[ChannelCount][4];
};

typedef float Float4 __attribute__((vector_size(16)));

template <typename V> inline V Load(const float* p);
template <> inline float Load<float>(const float* p) { return *p; }
template <> inline Float4 Load<Float4>(const float* p)
{
    Float4 v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(float* p, float v) { *p = v; }
inline void Store(float* p, Float4 v) { memcpy(p, &v, sizeof v); }

// One element (a float or four), with the operations in exactly the order of
// the per-vertex reference (PhonemeDisplacement, PerformanceDisplacement), so
// the result has the same bits whichever width runs it.
template <typename V>
inline void EvaluateElement(const FramePlan& plan, size_t j)
{
    const V n = Load<V>(plan.neutral + j);
    const float* const* s = plan.track1;
    const float* w = plan.track1Weights;
    V d = Load<V>(s[0] + j) * w[0] + Load<V>(s[1] + j) * w[1] + Load<V>(s[2] + j) * w[2] + Load<V>(s[3] + j) * w[3];
    d = d - n;
    if (plan.hasTrack2) {
        s = plan.track2;
        w = plan.track2Weights;
        V d2 = Load<V>(s[0] + j) * w[0] + Load<V>(s[1] + j) * w[1] + Load<V>(s[2] + j) * w[2] + Load<V>(s[3] + j) * w[3];
        d2 = d2 - n;
        d = d + d2;
    }
    V perf = V{};
    for (int c = 0; c < plan.channelCount; c++) {
        s = plan.channel[c];
        w = plan.channelWeights[c];
        const V sum = (Load<V>(s[0] + j) - n) * w[0] + (Load<V>(s[1] + j) - n) * w[1] +
                      (Load<V>(s[2] + j) - n) * w[2] + (Load<V>(s[3] + j) - n) * w[3];
        perf = perf + sum * PerformanceGain;
    }
    Store(plan.display + j, n + (d + perf));
}

void EvaluateRun(const FramePlan& plan, size_t begin, size_t end)
{
    size_t j = begin;
    for (; j + 4 <= end; j += 4)
        EvaluateElement<Float4>(plan, j);
    for (; j < end; j++)
        EvaluateElement<float>(plan, j);
}

const float* SlotFloats(int slot)
{
    return reinterpret_cast<const float*>(PoseSlot(slot));
}

}  // namespace

void EvaluateFrame(int f)
{
    FrameRange.currentFrame = f;
    PrepareChannelStates(f);
    FindPhonemeSegments(f);
    if (vertexCount <= 0) return;

    FramePlan plan;
    plan.neutral = reinterpret_cast<const float*>(neutral.data());
    plan.display = reinterpret_cast<float*>(DisplaySlot());
    int32_t poses[4];
    SegmentControlPoses(1, poses);
    CatmullRomWeights(PhonemeSegments[0].t, plan.track1Weights);
    for (int i = 0; i < 4; i++) plan.track1[i] = SlotFloats(poses[i]);
    plan.hasTrack2 = PhonemeKeys[1].count > 0;
    if (plan.hasTrack2) {
        SegmentControlPoses(2, poses);
        CatmullRomWeights(PhonemeSegments[1].t, plan.track2Weights);
        for (int i = 0; i < 4; i++) plan.track2[i] = SlotFloats(poses[i]);
    }
    plan.channelCount = 0;
    for (int c = 0; c < ChannelCount; c++) {
        if (!PerformanceChannels[c].enabled) continue;
        const ChannelState& s = ChannelStates[c];
        for (int i = 0; i < 4; i++) {
            plan.channel[plan.channelCount][i] = SlotFloats(LinkSlot(s.links[i]));
            plan.channelWeights[plan.channelCount][i] = s.w[i];
        }
        plan.channelCount++;
    }

    // Runs of consecutive evaluated vertices; with every vertex evaluated
    // (the usual case) this is one run over the whole model.
    const int32_t V = vertexCount;
    const int visibleOnly = visibleOnlyEval != 0;
    const int32_t* drawn = vertexDrawn.data();
    const int32_t* group = vertexGroup.data();
    auto skipped = [&](int32_t v) {
        if (visibleOnly && drawn[v] == 0) return true;
        const int32_t g = group[v];
        return g < 0 || g >= MaxGroups || groupAnimated[g] == 0;
    };
    int32_t v = 0;
    while (v < V) {
        while (v < V && skipped(v)) v++;
        const int32_t first = v;
        while (v < V && !skipped(v)) v++;
        if (v > first) EvaluateRun(plan, 3 * (size_t)first, 3 * (size_t)v);
    }
}
