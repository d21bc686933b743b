#include "core/anim/evaluate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "core/anim/channels.h"
#include "core/anim/interpolation.h"
#include "core/anim/phoneme_tracks.h"
#include "core/mesh/mesh_store.h"
#include "core/base/frames.h"

// [SECTION] Where each slot differs from the neutral
// [SECTION] The plan of one frame
// [SECTION] The passes over one block
// [SECTION] EvaluateFrame

int32_t verifyPoseIndex = 0;
int32_t evaluateVectorWidth = 8;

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
static_assert(BlockChunks == 64, "a block's chunks are one word of bits");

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

// Slots read together, with their weights: the links of a channel (four),
// or the control poses of track 1 and, when it is keyed, track 2 (four or
// eight).
struct SlotSet {
    int count;
    const float* data[8];
    const uint64_t* moves[8];
    float w[8];
};

struct FramePlan {
    const float* neutral;
    float* display;
    SlotSet tracks;
    int channelCount;
    SlotSet channel[ChannelCount];
    int skipStillChannels;
};

void AddSlot(SlotSet& set, int slot, float w)
{
    set.data[set.count] = reinterpret_cast<const float*>(PoseSlot(slot));
    set.moves[set.count] = MovingChunks(slot);
    set.w[set.count] = w;
    set.count++;
}

// [SECTION] The passes over one block
//
// Each pass keeps the operations of the per-vertex reference in its order,
// a vector or a float at a time, so the result has the same bits whichever
// width runs it and however the block is cut. First, for each enabled
// channel, with perf from +0 in a buffer of the block:
//   perf = perf + ((((C0 - N) u0 + (C1 - N) u1) + (C2 - N) u2) + (C3 - N) u3) * gain
// then, with both tracks:
//   out  = N + ((((((P0 w0 + P1 w1) + P2 w2) + P3 w3) - N) + (((((Q0 v0 + Q1 v1) + Q2 v2) + Q3 v3) - N)) + perf)
// or with track 1 alone:
//   out  = N + (((((P0 w0 + P1 w1) + P2 w2) + P3 w3) - N) + perf)
//
// Reading the neutral in place of a slot that does not move there gives the
// same bits by definition. Leaving out a channel none of whose slots moves
// there is exact too, while every channel weight is finite: each C - N is
// then +0 (equal finite bits), each product +0 or -0, so the channel would add
// a signed zero to perf. perf starts as +0 and a round-to-nearest sum is -0
// only when both terms are -0, so perf is never -0, and adding a signed zero
// to anything that is not -0 returns it unchanged. A non-finite weight would
// make the channel add a NaN: then every channel is evaluated.

// The pass runs with vectors of four floats, or of eight where the processor
// has AVX. Only plain multiplies, adds and subtracts are used, element by
// element, never a fused multiply-add (which rounds once instead of twice;
// AVX has none, and the build keeps the compiler from fusing), so both widths
// and the one-by-one tail give the same bits.
typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));

#define INLINE __attribute__((always_inline)) inline
// Every function that handles eight floats is inlined into the one compiled
// for AVX, so no such vector ever crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

template <typename V> INLINE V Load(const float* p)
{
    V v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <> INLINE float Load<float>(const float* p) { return *p; }
template <typename V> INLINE void Store(float* p, const V& v) { memcpy(p, &v, sizeof v); }
template <> INLINE void Store<float>(float* p, const float& v) { *p = v; }

// The slots and weights of a pass, held in locals so that the stores of the
// pass cannot be taken to change them.
struct Four {
    const float *s0, *s1, *s2, *s3;
    float w0, w1, w2, w3;
};

template <typename V> INLINE V Curve(const Four& g, size_t j)
{
    return Load<V>(g.s0 + j) * g.w0 + Load<V>(g.s1 + j) * g.w1 + Load<V>(g.s2 + j) * g.w2 + Load<V>(g.s3 + j) * g.w3;
}

// The curve where none of the four slots moves: each holds the neutral's bits.
template <typename V> INLINE V StillCurve(const Four& g, const V& n)
{
    return n * g.w0 + n * g.w1 + n * g.w2 + n * g.w3;
}

template <typename V> INLINE V ChannelSum(const Four& g, const V& n, size_t j)
{
    return (Load<V>(g.s0 + j) - n) * g.w0 + (Load<V>(g.s1 + j) - n) * g.w1 + (Load<V>(g.s2 + j) - n) * g.w2 +
           (Load<V>(g.s3 + j) - n) * g.w3;
}

// Runs BODY for every float j of [b, e), a vector V at a time and then one
// by one, with T the type of that step.
#define FOR_FLOATS(V, b, e, BODY)                                                         \
    {                                                                                     \
        size_t j = (b);                                                                   \
        for (; j + sizeof(V) / sizeof(float) <= (e); j += sizeof(V) / sizeof(float)) { \
            typedef V T;                                                                  \
            BODY                                                                          \
        }                                                                                 \
        for (; j < (e); j++) {                                                            \
            typedef float T;                                                              \
            BODY                                                                          \
        }                                                                                 \
    }

enum PassKind { Channel, OneTrack, TwoTracks };

// The performance displacement of the block being evaluated.
float blockPerf[3 * BlockPoints];

// One pass over the floats [b, e) (whole points) reading s[k] in place of
// slot k of the set, or, when still, the neutral in place of every slot;
// blockPerf holds perf from the float base on.
template <typename V, PassKind kind, bool still>
INLINE void RunPass(const SlotSet& set, const float* const* s, const FramePlan& plan, size_t base, size_t b,
                    size_t e)
{
    const float* n = plan.neutral;
    const Four f{s[0], s[1], s[2], s[3], set.w[0], set.w[1], set.w[2], set.w[3]};
    if (kind == Channel) {
        FOR_FLOATS(V, b, e, float* perf = blockPerf + (j - base);
                   Store<T>(perf, Load<T>(perf) + ChannelSum<T>(f, Load<T>(n + j), j) * PerformanceGain);)
        return;
    }
    float* out = plan.display;
    if (kind == OneTrack) {
        if (still)
            FOR_FLOATS(V, b, e, const T nj = Load<T>(n + j); const T perf = Load<T>(blockPerf + (j - base));
                       Store<T>(out + j, nj + ((StillCurve<T>(f, nj) - nj) + perf));)
        else
            FOR_FLOATS(V, b, e, const T nj = Load<T>(n + j); const T perf = Load<T>(blockPerf + (j - base));
                       Store<T>(out + j, nj + ((Curve<T>(f, j) - nj) + perf));)
        return;
    }
    const Four f2{s[4], s[5], s[6], s[7], set.w[4], set.w[5], set.w[6], set.w[7]};
    if (still)
        FOR_FLOATS(V, b, e, const T nj = Load<T>(n + j); const T perf = Load<T>(blockPerf + (j - base));
                   Store<T>(out + j, nj + (((StillCurve<T>(f, nj) - nj) + (StillCurve<T>(f2, nj) - nj)) + perf));)
    else
        FOR_FLOATS(V, b, e, const T nj = Load<T>(n + j); const T perf = Load<T>(blockPerf + (j - base));
                   Store<T>(out + j, nj + (((Curve<T>(f, j) - nj) + (Curve<T>(f2, j) - nj)) + perf));)
}

// A pass of the set over the points [first, end) of one block, cut into runs
// of chunks in which the same slots move. The block's chunks are one word of
// bits per slot.
template <typename V, PassKind kind>
INLINE void RunSet(const SlotSet& set, const FramePlan& plan, size_t base, int32_t first, int32_t end)
{
    const int32_t word = first / BlockPoints, chunk0 = word * BlockChunks;
    const int count = kind == TwoTracks ? 8 : 4;
    uint64_t m[8], changes = 0;
    for (int k = 0; k < count; k++) {
        m[k] = set.moves[k][word];
        // Bit c: slot k moves in chunk c and not in chunk c - 1, or the reverse.
        changes |= m[k] ^ m[k] << 1;
    }
    int32_t p = first;
    while (p < end) {
        const int c = p / ChunkPoints - chunk0;
        const uint64_t later = c == BlockChunks - 1 ? 0 : changes >> (c + 1);
        const int32_t next = later ? c + 1 + std::countr_zero(later) : BlockChunks;
        const int32_t q = std::min(end, (chunk0 + next) * ChunkPoints);
        const float* s[8];
        bool anyMoves = false;
        for (int k = 0; k < count; k++) {
            const bool moves = m[k] >> c & 1;
            s[k] = moves ? set.data[k] : plan.neutral;
            anyMoves |= moves;
        }
        if (kind != Channel && !anyMoves)
            RunPass<V, kind, true>(set, s, plan, base, 3 * (size_t)p, 3 * (size_t)q);
        else if (kind != Channel || anyMoves || !plan.skipStillChannels)
            RunPass<V, kind, false>(set, s, plan, base, 3 * (size_t)p, 3 * (size_t)q);
        p = q;
    }
}

// The points [first, end), block by block.
template <typename V> INLINE void EvaluatePoints(const FramePlan& plan, int32_t first, int32_t end)
{
    while (first < end) {
        const int32_t blockEnd = std::min(end, (first / BlockPoints + 1) * BlockPoints);
        const size_t b = 3 * (size_t)first, e = 3 * (size_t)blockEnd;
        memset(blockPerf, 0, sizeof(float) * (e - b));
        for (int c = 0; c < plan.channelCount; c++) RunSet<V, Channel>(plan.channel[c], plan, b, first, blockEnd);
        if (plan.tracks.count == 8) RunSet<V, TwoTracks>(plan.tracks, plan, b, first, blockEnd);
        else RunSet<V, OneTrack>(plan.tracks, plan, b, first, blockEnd);
        first = blockEnd;
    }
}

void EvaluatePoints4(const FramePlan& plan, int32_t first, int32_t end)
{
    EvaluatePoints<Float4>(plan, first, end);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx"))) void EvaluatePoints8(const FramePlan& plan, int32_t first, int32_t end)
{
    EvaluatePoints<Float8>(plan, first, end);
}
// The widest vectors the processor has: 8 or 4 floats. Sixteen (AVX-512)
// are no faster here, and bring fused multiply-adds within the compiler's
// reach.
int WidestVectors()
{
    // cpuid asked directly, as HaveByteShuffle does; AVX also needs the
    // system to save the wide registers (XCR0 bits 1 and 2).
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_AVX) || !(c & bit_OSXSAVE)) return 4;
    unsigned low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (low & 6) == 6 ? 8 : 4;
}
#else
void EvaluatePoints8(const FramePlan& plan, int32_t first, int32_t end) { EvaluatePoints<Float4>(plan, first, end); }
int WidestVectors() { return 4; }
#endif

// Whether vertex v is evaluated: its group is animated and, when drawn is
// given (visibleOnlyEval), the last view draw drew it.
inline bool Evaluated(int32_t v, const int32_t* drawn, const uint8_t* animated)
{
    const uint32_t g = (uint32_t)vertexGroup[v];
    return g < MaxGroups && animated[g] && (!drawn || drawn[v] != 0);
}

// The first vertex from v on (V if none) that is not evaluated. A model's
// groups come in long stretches, so a stretch of one group, drawn, is passed
// over eight vertices at a time.
int32_t EvaluatedUntil(int32_t v, int32_t V, const int32_t* drawn, const uint8_t* animated)
{
    const int32_t* group = vertexGroup.data();
    while (v < V && Evaluated(v, drawn, animated)) {
        const int32_t g = group[v++];
        while (v + 8 <= V) {
            int32_t other = 0, hidden = 0;
            for (int k = 0; k < 8; k++) other |= group[v + k] ^ g;
            if (drawn)
                for (int k = 0; k < 8; k++) hidden |= drawn[v + k] == 0;
            if (other | hidden) break;
            v += 8;
        }
    }
    return v;
}

}  // namespace

// [SECTION] EvaluateFrame

namespace {

// The plan of frame f, written to display: the slots and weights of both
// tracks and of every enabled channel.
void MakePlan(int f, float* display, FramePlan& plan)
{
    FrameRange.currentFrame = f;
    PrepareChannelStates(f);
    FindPhonemeSegments(f);
    plan.neutral = reinterpret_cast<const float*>(neutral.data());
    plan.display = display;
    int32_t poses[4];
    float w[4];
    plan.tracks.count = 0;
    SegmentControlPoses(1, poses);
    CatmullRomWeights(PhonemeSegments[0].t, w);
    for (int i = 0; i < 4; i++) AddSlot(plan.tracks, poses[i], w[i]);
    if (PhonemeKeys[1].count > 0) {
        SegmentControlPoses(2, poses);
        CatmullRomWeights(PhonemeSegments[1].t, w);
        for (int i = 0; i < 4; i++) AddSlot(plan.tracks, poses[i], w[i]);
    }
    plan.channelCount = 0;
    plan.skipStillChannels = 1;
    for (int c = 0; c < ChannelCount; c++) {
        if (!PerformanceChannels[c].enabled) continue;
        const ChannelState& s = ChannelStates[c];
        SlotSet& set = plan.channel[plan.channelCount++];
        set.count = 0;
        for (int i = 0; i < 4; i++) {
            AddSlot(set, LinkSlot(s.links[i]), s.w[i]);
            if (!std::isfinite(s.w[i])) plan.skipStillChannels = 0;
        }
    }
}

// Runs every plan over the evaluated vertices, block by block: while one
// block of the slots is in the cache, every frame takes what it needs of it.
void RunPlans(const FramePlan* plans, int count)
{
    // Runs of consecutive evaluated vertices; with every vertex evaluated
    // (the usual case) this is one run over the whole model.
    const int32_t V = vertexCount;
    const int32_t* drawn = visibleOnlyEval ? vertexDrawn.data() : nullptr;
    uint8_t animated[MaxGroups];
    for (int g = 0; g < MaxGroups; g++) animated[g] = groupAnimated[g] != 0;
    static const int widest = WidestVectors();
    const int width = std::min<int>(widest, evaluateVectorWidth);
    int32_t v = 0;
    while (v < V) {
        while (v < V && !Evaluated(v, drawn, animated)) v++;
        const int32_t first = v;
        v = EvaluatedUntil(v, V, drawn, animated);
        for (int32_t b = first; b < v;) {
            const int32_t e = count == 1 ? v : std::min(v, (b / BlockPoints + 1) * BlockPoints);
            for (int i = 0; i < count; i++) {
                if (width >= 8) EvaluatePoints8(plans[i], b, e);
                else EvaluatePoints4(plans[i], b, e);
            }
            b = e;
        }
    }
}

}  // namespace

void EvaluateFrame(int f)
{
    if (vertexCount <= 0) {
        FrameRange.currentFrame = f;
        PrepareChannelStates(f);
        FindPhonemeSegments(f);
        return;
    }
    FitMovingIndex();
    FramePlan plan;
    MakePlan(f, reinterpret_cast<float*>(DisplaySlot()), plan);
    RunPlans(&plan, 1);
}

void EvaluateFrames(int f, int count, Vec3f* const outputs[])
{
    if (count <= 0) return;
    if (vertexCount <= 0 || count > EvaluateFramesMost) {
        for (int i = 0; i < count; i++) EvaluateFrame(f + i);
        return;
    }
    FitMovingIndex();
    FramePlan plans[EvaluateFramesMost];
    for (int i = 0; i < count; i++) MakePlan(f + i, reinterpret_cast<float*>(outputs[i]), plans[i]);
    RunPlans(plans, count);
}

void FramePoseWeights(int f, float weights[])
{
    memset(weights, 0, sizeof(float) * PoseSlotCount);
    PrepareChannelStates(f);
    FindPhonemeSegments(f);
    int32_t poses[4];
    float w[4];
    for (int track = 1; track <= 2; track++) {
        if (track == 2 && PhonemeKeys[1].count <= 0) break;
        SegmentControlPoses(track, poses);
        CatmullRomWeights(PhonemeSegments[track - 1].t, w);
        for (int i = 0; i < 4; i++) weights[poses[i]] += w[i];
    }
    for (int c = 0; c < ChannelCount; c++) {
        if (!PerformanceChannels[c].enabled) continue;
        const ChannelState& s = ChannelStates[c];
        for (int i = 0; i < 4; i++) weights[LinkSlot(s.links[i])] += PerformanceGain * s.w[i];
    }
    weights[0] = 0.0f;
    weights[RestPoseIndex] = 0.0f;
}
