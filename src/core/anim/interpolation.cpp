#include "core/anim/interpolation.h"

#include "core/anim/phoneme_tracks.h"
#include "core/mesh/mesh_store.h"
#include "core/base/frames.h"

// Frame: the segments of the frame last evaluated.
PhonemeSegment PhonemeSegments[2] = {{1, 0.0f}, {1, 0.0f}};

void ResetPhonemeSegments() { PhonemeSegments[0] = PhonemeSegments[1] = PhonemeSegment{1, 0.0f}; }

void CatmullRomWeights(float t, float w[4])
{
    const float t2 = t * t;
    const float t3 = t * t * t;
    // Halving is exact in binary floating point, so these are the weights of
    // [p0(2t2 - t3 - t) + p1(3t3 - 5t2 + 2) + p2(4t2 - 3t3 + t) + p3(t3 - t2)] / 2
    // with the division done once per frame instead of per coordinate.
    w[0] = (2.0f * t2 - t3 - t) * 0.5f;
    w[1] = (3.0f * t3 - 5.0f * t2 + 2.0f) * 0.5f;
    w[2] = (4.0f * t2 - 3.0f * t3 + t) * 0.5f;
    w[3] = (t3 - t2) * 0.5f;
}

float CatmullRom(float p0, float p1, float p2, float p3, float t)
{
    float w[4];
    CatmullRomWeights(t, w);
    return p0 * w[0] + p1 * w[1] + p2 * w[2] + p3 * w[3];
}

static bool ValidPose(int32_t pose)
{
    return pose >= 1 && pose <= RestPoseIndex;
}

void FindPhonemeSegments(int f)
{
    if (f >= FrameRange.endFrame) f = FrameRange.endFrame - 1;
    if (f <= FrameRange.startFrame) f = FrameRange.startFrame;

    for (int track = 0; track < 2; track++) {
        const PhonemeKeyList& list = PhonemeKeys[track];
        PhonemeSegment& seg = PhonemeSegments[track];
        int32_t k = 1;
        bool found = false;
        for (int i = 0; i + 1 < list.count; i++) {
            const PhonemeKey& a = list.keys[i];
            const PhonemeKey& b = list.keys[i + 1];
            if (a.frame <= f && f < b.frame && ValidPose(a.pose) && ValidPose(b.pose)) {
                k = i;
                found = true;
            }
        }
        if (found) {
            // A key of the rest pose (an imported pause) bounds a segment like
            // any other key. Where all four control poses are the rest pose
            // the curve stays on the neutral whatever t is; t = 0 keeps it
            // there bit for bit.
            seg.k = k;
            int32_t poses[4];
            SegmentControlPoses(track + 1, poses);
            const bool still = poses[0] == RestPoseIndex && poses[1] == RestPoseIndex &&
                               poses[2] == RestPoseIndex && poses[3] == RestPoseIndex;
            seg.t = still ? 0.0f
                          : (float)(f - list.keys[k].frame) / (float)(list.keys[k + 1].frame - list.keys[k].frame);
        } else {
            // Only a list that was never built gets here: every control pose
            // is then the rest pose and t has no effect.
            seg.k = 1;
            seg.t = 0.0f;
        }
    }
}

void SegmentControlPoses(int track, int32_t poses[4])
{
    const PhonemeKeyList& list = PhonemeKeys[track - 1];
    const int32_t n = list.count;
    const int32_t k = PhonemeSegments[track - 1].k;
    for (int i = 0; i < 4; i++) {
        int32_t pose = RestPoseIndex;
        if (n > 0) {
            const int32_t j = k - 1 + i;
            if (j <= 0) pose = list.keys[0].pose;
            else if (j >= n) pose = list.keys[n - 1].pose;
            else pose = list.keys[j].pose;
        }
        // A pose outside the bank would read outside it; the rest pose
        // contributes nothing instead.
        poses[i] = ValidPose(pose) ? pose : RestPoseIndex;
    }
}

static Vec3f TrackDisplacement(int track, int v)
{
    int32_t poses[4];
    SegmentControlPoses(track, poses);
    const float t = PhonemeSegments[track - 1].t;
    const Vec3f& p0 = PoseSlot(poses[0])[v];
    const Vec3f& p1 = PoseSlot(poses[1])[v];
    const Vec3f& p2 = PoseSlot(poses[2])[v];
    const Vec3f& p3 = PoseSlot(poses[3])[v];
    const Vec3f& n = neutral[v];
    return Vec3f{CatmullRom(p0.x, p1.x, p2.x, p3.x, t) - n.x,
                 CatmullRom(p0.y, p1.y, p2.y, p3.y, t) - n.y,
                 CatmullRom(p0.z, p1.z, p2.z, p3.z, t) - n.z};
}

Vec3f PhonemeDisplacement(int v)
{
    Vec3f d = TrackDisplacement(1, v);
    if (PhonemeKeys[1].count > 0) {
        const Vec3f d2 = TrackDisplacement(2, v);
        d = Vec3f{d.x + d2.x, d.y + d2.y, d.z + d2.z};
    }
    return d;
}
