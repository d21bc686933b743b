// Frame evaluation: the head at one frame, written into the display slot.
#pragma once

#include <cstdint>

#include "core/base/vec3f.h"

// Makes f the current frame and writes neutral + phoneme displacement (both
// tracks, frame clamped to the range) + performance displacement (enabled
// channels at f itself) into the display slot for every vertex that is
// evaluated: all of them, except those not drawn by the last view draw while
// visibleOnlyEval is set and those whose group is not animated. Skipped
// vertices keep what the display slot held. f must be 0..10001; callers pass
// 1..9999. Draws nothing: callers redraw afterwards.
//
// The result has the bits of the per-vertex arithmetic (PhonemeDisplacement,
// PerformanceDisplacement). Everything that depends only on the frame is
// worked out once; the pass then runs block by block over the flat pose-bank
// arrays, one group of four slots at a time, and reads a slot only where it
// differs from the neutral. Where each slot differs is kept between frames
// and rebuilt for a slot whose poseVersion has changed (mesh/mesh_store.h):
// the first evaluation after a slot is written reads that slot once more, the
// first after the point count changes also allocates. Nothing else allocates.
void EvaluateFrame(int f);

// EvaluateFrame of count frames from f on at once, frame f + i into
// outputs[i] (vertexCount points each) instead of the display slot: each must
// hold what the display slot holds wherever a vertex is not evaluated. The
// pose bank is read once for all of them, a block at a time, instead of once
// per frame. Every frame has the bits EvaluateFrame gives it; the display
// slot is not written, and f + count - 1 is current afterwards. At most
// EvaluateFramesMost frames go together.
enum { EvaluateFramesMost = 8 };
void EvaluateFrames(int f, int count, Vec3f* const outputs[]);

// When set, every evaluation also rebuilds where each slot it reads differs
// from the neutral and compares that with what it kept; a difference means a
// slot or the neutral was written without PosesChanged, and ends the process
// with a message on stderr. For the tests: it reads every slot in full.
extern int32_t verifyPoseIndex;

// The widest vectors the pass may use, in floats: 8 (the default) where the
// processor has AVX, else 4. The tests lower it to run the narrow pass too.
extern int32_t evaluateVectorWidth;

// The frame as weights of the pose-bank slots: EvaluateFrame(f) writes
// neutral + sum over slots s of weights[s] * (slot s - neutral) into every
// evaluated vertex, up to float rounding, because the curve and the pad are
// linear in the poses. weights[0] and weights[RestPoseIndex] are always 0: the
// display slot is never read and the rest pose adds nothing. Like
// EvaluateFrame it prepares the phoneme segments and channel states for f;
// it does not touch currentFrame or the display slot.
void FramePoseWeights(int f, float weights[]);
