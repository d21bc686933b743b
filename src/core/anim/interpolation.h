// Phoneme interpolation: both tracks' keys turned into a displacement of
// every vertex. Once per frame the segment search finds where the frame lies
// in each key list; per vertex a uniform Catmull-Rom curve runs through the
// poses of the four nearest keys. All arithmetic in 32-bit floats.
#pragma once

#include <cstdint>

#include "core/base/vec3f.h"

// Segment of one track: the key that starts it in the track's key list and
// the position inside it (0 at key k, towards 1 at key k + 1).
struct PhonemeSegment {
    int32_t k;
    float t;
};

// PhonemeSegments[t - 1] belongs to track t; valid after FindPhonemeSegments.
extern PhonemeSegment PhonemeSegments[2];
// Start: the first key of both lists, at its start.
void ResetPhonemeSegments();

// One coordinate of the uniform Catmull-Rom curve: p1 at t = 0, p2 at t = 1.
float CatmullRom(float p0, float p1, float p2, float p3, float t);

// The curve's four weights at t, already halved, so that
// w[0]*p0 + w[1]*p1 + w[2]*p2 + w[3]*p3 is the curve.
// CatmullRom computes exactly this sum, so both give the same bits.
void CatmullRomWeights(float t, float w[4]);

// Clamps f into the frame range (start .. end - 1, and never below start)
// and updates the segment of both tracks. Run before the per-vertex step.
void FindPhonemeSegments(int f);

// The pose-bank slots of the four control keys of a track's current segment
// (the rest pose for a list that was never built). track is 1 or 2.
void SegmentControlPoses(int track, int32_t poses[4]);

// Phoneme displacement of vertex v from the current segments: track 1, plus
// track 2 when its key list is built. The per-vertex reference; EvaluateFrame
// runs the same arithmetic over whole runs of vertices.
Vec3f PhonemeDisplacement(int v);
