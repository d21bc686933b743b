// The head the benchmarks draw and sculpt: a closed, head-sized ellipsoid of
// 255 rings of 257 points = 65,535 points, made of quads wound to face out,
// with a second surface for the lower part (as lips and skin), the view
// fitted to it, and 50 poses that each move it a little differently, so no
// two thumbnails are alike. Computing core only, so the core benchmarks use
// it too.
#pragma once

#include <cmath>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_math.h"
#include "core/mesh/view_state.h"

inline void MakeBenchHead()
{
    const int rings = 255, perRing = 257;
    const int V = rings * perRing;
    const int F = (rings - 1) * perRing;
    FreeMeshStore();
    AllocateMeshStore(V, F, F * 4);
    vertexCount = V;
    faceCount = F;
    surfaceCount = 2;
    Vec3f* p = DisplaySlot();
    for (int r = 0; r < rings; r++) {
        const double lat = M_PI * (r + 0.5) / rings;
        for (int k = 0; k < perRing; k++) {
            const double lon = 2 * M_PI * k / perRing;
            p[r * perRing + k] = {(float)(90 * sin(lat) * cos(lon)), (float)(120 * cos(lat)),
                                  (float)(100 * sin(lat) * sin(lon))};
        }
    }
    for (int i = 0; i < V; i++) neutral[i] = p[i];
    for (int s = 1; s < PoseSlotCount; s++) {
        Vec3f* q = PoseSlot(s);
        for (int i = 0; i < V; i++) {
            q[i] = p[i];
            if (s == RestPoseIndex) continue;
            q[i].x *= 1.0f + 0.01f * (float)(s % 10);
            if (p[i].y < -30) q[i].z += 0.4f * (float)s;
        }
    }
    PosesChanged(AllPoses);
    faceIndexCount = 0;
    for (int r = 0; r + 1 < rings; r++)
        for (int k = 0; k < perRing; k++) {
            const int f = r * perRing + k, k1 = (k + 1) % perRing;
            faceStart[f] = faceIndexCount;
            faceIndices[faceIndexCount++] = r * perRing + k;
            faceIndices[faceIndexCount++] = r * perRing + k1;
            faceIndices[faceIndexCount++] = (r + 1) * perRing + k1;
            faceIndices[faceIndexCount++] = (r + 1) * perRing + k;
            faceEnd[f] = faceIndexCount;
            faceSurface[f] = r > rings * 2 / 3 ? 1 : 0;
            groupAnimated[faceSurface[f]] = 1;
        }
    for (int& s : surfaceState) s = SurfaceEditable;
    BuildEdgeList();
    if (CountedBox(0, &boundsMin, &boundsMax) > 0) FitViewToBounds(boundsMin, boundsMax);
}

// A take on the bench head: phoneme keys every few frames on both tracks
// (pauses among them) and all eight channels recorded, over frames
// 1..frames, which become the range.
inline void KeyBenchAnimation(int frames)
{
    ClearPhonemes();
    for (int f = 1; f <= frames; f += 7) PhonemeTrack[0][f] = f % 5 == 0 ? RestPoseIndex : 33 + f % 18;
    for (int f = 4; f <= frames; f += 11) PhonemeTrack[1][f] = 1 + f % 32;
    for (int c = 0; c < ChannelCount; c++) {
        PerformanceChannel& ch = PerformanceChannels[c];
        ch.enabled = 1;
        GroupPoses(c + 1, ch.links);
        for (int f = 0; f <= frames + 1 && f < ChannelFrameCount; f++) {
            ch.x[f] = 0.9f * (float)sin(0.05 * f + c);
            ch.y[f] = 0.9f * (float)cos(0.031 * f * (c + 1));
        }
    }
    FrameRange.startFrame = 1;
    FrameRange.endFrame = frames;
    FrameRange.currentFrame = 1;
    RebuildKeyLists();
}
