#include "anim/evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "anim/channels.h"
#include "anim/interpolation.h"
#include "anim/phoneme_tracks.h"
#include "mesh/mesh_store.h"
#include "base/frames.h"

// [SECTION] Where each slot differs from the neutral
// [SECTION] The plan of one frame
// [SECTION] The passes over one block
// [SECTION] EvaluateFrame

int32_t verifyPoseIndex = 0;

namespace {

// [SECTION] Where each slot differs from the neutral
//
// One bit per chunk of ChunkPoints points and slot, set where the chunk
// "moves": some coordinate of the slot differs from the neutral in any bit,
// or the neutral there is not finite. A clear bit promises that the slot
// holds exactly the neutral's bits, all finite, over the whole chunk.

enum {
    ChunkPoints = 16,
    BlockChunks = 64,
    BlockPoints = ChunkPoints * BlockChunks,   // 12 KB of floats per slot: the block stays in L1
};

struct MovingIndex {
    const Vec3f* bank;        // what the bits describe; a reallocation or
    const Vec3f* neutral;     // another point count makes them all stale
    int32_t vertexCount;
    int32_t words;            // 64-bit words per slot
    std::vector<uint64_t> bits;                // PoseSlotCount x words
    int32_t built[PoseSlotCount];
    uint32_t version[PoseSlotCount];           // poseVersion the bits were built from
};

MovingIndex moving;

bool ChunkMoves(const Vec3f* slot, const Vec3f* neutral, int32_t count)
{
    if (memcmp(slot, neutral, sizeof(Vec3f) * (size_t)count) != 0) return true;
    for (int32_t i = 0; i < count; i++)
        if (!std::isfinite(neutral[i].x) || !std::isfinite(neutral[i].y) || !std::isfinite(neutral[i].z))
            return true;
    return false;
}

void FindMovingChunks(int slot, uint64_t* words)
{
    memset(words, 0, sizeof(uint64_t) * (size_t)moving.words);
    const Vec3f* p = PoseSlot(slot);
    const Vec3f* n = neutral.data();
    for (int32_t first = 0, c = 0; first < vertexCount; first += ChunkPoints, c++)
        if (ChunkMoves(p + first, n + first, std::min<int32_t>(ChunkPoints, vertexCount - first)))
            words[c >> 6] |= (uint64_t)1 << (c & 63);
}

// Forgets every slot's bits when the arrays they describe were replaced.
void FitMovingIndex()
{
    if (moving.bank == poseBank.data() && moving.neutral == neutral.data() && moving.vertexCount == vertexCount)
        return;
    moving.bank = poseBank.data();
    moving.neutral = neutral.data();
    moving.vertexCount = vertexCount;
    moving.words = (vertexCount + 64 * ChunkPoints - 1) / (64 * ChunkPoints);
    moving.bits.assign((size_t)PoseSlotCount * (size_t)moving.words, 0);
    memset(moving.built, 0, sizeof moving.built);
}

// The bits of slot, rebuilt first when the slot has changed since. Run
// FitMovingIndex first.
const uint64_t* MovingChunks(int slot)
{
    uint64_t* words = moving.bits.data() + (size_t)slot * (size_t)moving.words;
    if (!moving.built[slot] || moving.version[slot] != poseVersion[slot]) {
        FindMovingChunks(slot, words);
        moving.built[slot] = 1;
        moving.version[slot] = poseVersion[slot];
    } else if (verifyPoseIndex) {
        std::vector<uint64_t> now((size_t)moving.words);
        FindMovingChunks(slot, now.data());
        if (memcmp(now.data(), words, sizeof(uint64_t) * now.size()) != 0) {
            fprintf(stderr, "pose slot %d or the neutral was written without PosesChanged\n", slot);
            abort();
        }
    }
    return words;
}

// [SECTION] The plan of one frame
//
// Coordinates are handled as one flat run of floats per slot: x, y and z see
// the same weights, so a vertex run [a, b) is the float run [3a, 3b) of every
// slot.

// Four slots read together: the control poses of a track or the links of a
// channel.
struct SlotGroup {
    const float* data[4];
    const uint64_t* moves[4];
    float w[4];
};

struct FramePlan {
    const float* neutral;
    float* display;
    int hasTrack2;
    SlotGroup track[2];
    int channelCount;
    SlotGroup channel[ChannelCount];
    int skipStillChannels;
};

void SetSlot(SlotGroup& g, int k, int slot, float w)
{
    g.data[k] = reinterpret_cast<const float*>(PoseSlot(slot));
    g.moves[k] = MovingChunks(slot);
    g.w[k] = w;
}

// Which of the four slots move in chunk c, one bit per slot.
inline unsigned MovingMask(const SlotGroup& g, int32_t c)
{
    const int32_t word = c >> 6, bit = c & 63;
    return (unsigned)((g.moves[0][word] >> bit) & 1) | (unsigned)((g.moves[1][word] >> bit) & 1) << 1 |
           (unsigned)((g.moves[2][word] >> bit) & 1) << 2 | (unsigned)((g.moves[3][word] >> bit) & 1) << 3;
}

// [SECTION] The passes over one block
//
// Each pass keeps the operations of the per-vertex reference in its order,
// for a float or four at a time, so the result has the same bits whichever
// width runs it and however the block is cut:
//   d    = (((P0 w0 + P1 w1) + P2 w2) + P3 w3) - N          track 1
//   d    = d + ((((Q0 v0 + Q1 v1) + Q2 v2) + Q3 v3) - N)    track 2
//   perf = perf + ((((C0 - N) u0 + (C1 - N) u1) + (C2 - N) u2) + (C3 - N) u3) * gain
//                                                           each enabled channel, perf from +0
//   out  = N + (d + perf)
//
// Reading the neutral in place of a slot that does not move there gives the
// same bits by definition. Leaving out a channel none of whose slots moves
// there is exact too, while every channel weight is finite: each C - N is
// then +0 (equal finite bits), each product +0 or -0, so the channel would add
// a signed zero to perf. perf starts as +0 and a round-to-nearest sum is -0
// only when both terms are -0, so perf is never -0, and adding a signed zero
// to anything that is not -0 returns it unchanged. A non-finite weight would
// make the channel add a NaN: then every channel is evaluated.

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

template <typename V>
inline V Curve(const float* const s[4], const float* w, size_t j)
{
    return Load<V>(s[0] + j) * w[0] + Load<V>(s[1] + j) * w[1] + Load<V>(s[2] + j) * w[2] + Load<V>(s[3] + j) * w[3];
}

template <typename V>
inline V ChannelSum(const float* const s[4], const float* w, V n, size_t j)
{
    return (Load<V>(s[0] + j) - n) * w[0] + (Load<V>(s[1] + j) - n) * w[1] + (Load<V>(s[2] + j) - n) * w[2] +
           (Load<V>(s[3] + j) - n) * w[3];
}

// Runs BODY for every float j of [b, e), four at a time and then one by one,
// with T the type of that step.
#define FOR_FLOATS(b, e, BODY)                                          \
    {                                                                   \
        size_t j = (b);                                                 \
        for (; j + 4 <= (e); j += 4) { typedef Float4 T; BODY }         \
        for (; j < (e); j++) { typedef float T; BODY }                  \
    }

enum PassKind { FirstTrack, SecondTrack, Channel };

// One pass of group g over the floats [b, e) (whole points); d and perf are
// the block's buffers, indexed like the slots.
void RunPass(PassKind kind, const SlotGroup& g, const float* s[4], const float* n, float* d, float* perf,
             size_t b, size_t e)
{
    const float* w = g.w;
    switch (kind) {
    case FirstTrack:
        FOR_FLOATS(b, e, Store(d + j, Curve<T>(s, w, j) - Load<T>(n + j));)
        break;
    case SecondTrack:
        FOR_FLOATS(b, e, Store(d + j, Load<T>(d + j) + (Curve<T>(s, w, j) - Load<T>(n + j)));)
        break;
    case Channel:
        FOR_FLOATS(b, e, Store(perf + j, Load<T>(perf + j) + ChannelSum<T>(s, w, Load<T>(n + j), j) * PerformanceGain);)
        break;
    }
}

// Group g over the points [first, end) of one block, cut into runs of chunks
// in which the same slots move.
void RunGroup(PassKind kind, const SlotGroup& g, const FramePlan& plan, float* d, float* perf, int32_t first,
              int32_t end)
{
    int32_t p = first;
    while (p < end) {
        const int32_t c = p / ChunkPoints;
        const unsigned mask = MovingMask(g, c);
        int32_t q = std::min(end, (c + 1) * ChunkPoints);
        while (q < end && MovingMask(g, q / ChunkPoints) == mask) q = std::min(end, q + ChunkPoints);
        if (!(kind == Channel && mask == 0 && plan.skipStillChannels)) {
            const float* s[4];
            for (int k = 0; k < 4; k++) s[k] = mask >> k & 1 ? g.data[k] : plan.neutral;
            RunPass(kind, g, s, plan.neutral, d, perf, 3 * (size_t)p, 3 * (size_t)q);
        }
        p = q;
    }
}

float blockD[3 * BlockPoints];
float blockPerf[3 * BlockPoints];

// The points [first, end), all inside one block.
void EvaluateBlock(const FramePlan& plan, int32_t first, int32_t end)
{
    const size_t b = 3 * (size_t)first, e = 3 * (size_t)end;
    float* d = blockD - b;
    float* perf = blockPerf - b;
    RunGroup(FirstTrack, plan.track[0], plan, d, perf, first, end);
    if (plan.hasTrack2) RunGroup(SecondTrack, plan.track[1], plan, d, perf, first, end);
    memset(blockPerf, 0, sizeof(float) * (e - b));
    for (int c = 0; c < plan.channelCount; c++) RunGroup(Channel, plan.channel[c], plan, d, perf, first, end);
    const float* n = plan.neutral;
    float* out = plan.display;
    FOR_FLOATS(b, e, Store(out + j, Load<T>(n + j) + (Load<T>(d + j) + Load<T>(perf + j)));)
}

void EvaluateRun(const FramePlan& plan, int32_t first, int32_t end)
{
    while (first < end) {
        const int32_t blockEnd = std::min(end, (first / BlockPoints + 1) * BlockPoints);
        EvaluateBlock(plan, first, blockEnd);
        first = blockEnd;
    }
}

}  // namespace

// [SECTION] EvaluateFrame

void EvaluateFrame(int f)
{
    FrameRange.currentFrame = f;
    PrepareChannelStates(f);
    FindPhonemeSegments(f);
    if (vertexCount <= 0) return;

    FitMovingIndex();
    FramePlan plan;
    plan.neutral = reinterpret_cast<const float*>(neutral.data());
    plan.display = reinterpret_cast<float*>(DisplaySlot());
    int32_t poses[4];
    float w[4];
    SegmentControlPoses(1, poses);
    CatmullRomWeights(PhonemeSegments[0].t, w);
    for (int i = 0; i < 4; i++) SetSlot(plan.track[0], i, poses[i], w[i]);
    plan.hasTrack2 = PhonemeKeys[1].count > 0;
    if (plan.hasTrack2) {
        SegmentControlPoses(2, poses);
        CatmullRomWeights(PhonemeSegments[1].t, w);
        for (int i = 0; i < 4; i++) SetSlot(plan.track[1], i, poses[i], w[i]);
    }
    plan.channelCount = 0;
    plan.skipStillChannels = 1;
    for (int c = 0; c < ChannelCount; c++) {
        if (!PerformanceChannels[c].enabled) continue;
        const ChannelState& s = ChannelStates[c];
        for (int i = 0; i < 4; i++) {
            SetSlot(plan.channel[plan.channelCount], i, LinkSlot(s.links[i]), s.w[i]);
            if (!std::isfinite(s.w[i])) plan.skipStillChannels = 0;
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
        if (v > first) EvaluateRun(plan, first, v);
    }
}
