/*
 * Holds the performance channels, group names and each channel's prepared per-frame state.
 * PrepareChannelStates clamps the frame, copies each enabled channel's pad sample and links into
 * ChannelStates, and turns the sample into corner weights with PadWeights. PerformanceDisplacement
 * reuses those states for every vertex of the same frame and prepares them again only when the
 * frame differs from channelStatesFrame. ResetChannels returns all of this to its start-up values.
 */
#include "core/anim/channels.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/mesh/mesh_store.h"

// Program: the animation's channels and names, from start-up on; a scene
// read replaces them.
PerformanceChannel PerformanceChannels[ChannelCount];
char GroupNames[ChannelCount][GroupNameSize];
int32_t CurrentChannel = 0;
int32_t SelectedPose = 1;
// Take: the poses the take (recording or TEST MODE) blends.
int32_t RecordLinks[4];
// Frame: prepared for the frame last evaluated.
ChannelState ChannelStates[ChannelCount];
int32_t channelStatesFrame = 0;

void ResetChannels()
{
    memset(PerformanceChannels, 0, sizeof PerformanceChannels);
    SetDefaultGroupNames();
    CurrentChannel = 0;
    SelectedPose = 1;
    memset(RecordLinks, 0, sizeof RecordLinks);
    memset(ChannelStates, 0, sizeof ChannelStates);
    channelStatesFrame = 0;
}

void SetDefaultGroupNames()
{
    for (int c = 0; c < ChannelCount; c++)
        snprintf(GroupNames[c], sizeof GroupNames[c], "group%d", c);
}

// Calls SetDefaultGroupNames during static initialisation, before main runs.
static const int namesSet = (SetDefaultGroupNames(), 1);

int CurrentGroup()
{
    // Example: SelectedPose 5 gives 4 / 4 + 1 = 2.
    return (SelectedPose - 1) / 4 + 1;
}

int GroupOfPose(int pose)
{
    if (pose < 1 || pose > 32) return 0;
    // Example: pose 8 gives 7 / 4 + 1 = 2, and pose 9 gives 3.
    return (pose - 1) / 4 + 1;
}

void GroupPoses(int group, int32_t poses[4])
{
    // Example: group 2 gives poses 5, 6, 7, 8.
    for (int k = 0; k < 4; k++)
        poses[k] = 4 * group - 3 + k;
}

void PadWeights(float x, float y, float w[4])
{
    const float r = std::sqrt(x * x + y * y);
    // The corners lie √2 from the centre, so at a corner m is 1, and at the centre m is 0, making
    // every weight 0.
    const float m = r > 1.0f ? 1.0f : r;
    const float u = (x + 1.0f) / 2.0f;
    const float v = (y + 1.0f) / 2.0f;
    // Example: (1, 1) gives u = v = 1 and m = 1, so the weights are 1, 0, 0, 0 and link 0 (upper
    // right) takes everything.
    w[0] = u * v * m;
    w[1] = (1.0f - u) * v * m;
    w[2] = u * (1.0f - v) * m;
    w[3] = (1.0f - u) * (1.0f - v) * m;
}

void PrepareChannelStates(int f)
{
    // Clamping keeps the per-frame sample reads inside 0..ChannelFrameCount-1.
    if (f < 0) f = 0;
    if (f > ChannelFrameCount - 1) f = ChannelFrameCount - 1;
    for (int c = 0; c < ChannelCount; c++) {
        const PerformanceChannel& ch = PerformanceChannels[c];
        if (!ch.enabled) continue;
        ChannelState& s = ChannelStates[c];
        s.x = ch.x[f];
        s.y = ch.y[f];
        PadWeights(s.x, s.y, s.w);
        for (int k = 0; k < 4; k++)
            s.links[k] = ch.links[k];
    }
    channelStatesFrame = f;
}

Vec3f PerformanceDisplacement(int f, int v)
{
    if (f != channelStatesFrame) PrepareChannelStates(f);
    const Vec3f& n = neutral[v];
    Vec3f sum{0.0f, 0.0f, 0.0f};
    for (int c = 0; c < ChannelCount; c++) {
        if (!PerformanceChannels[c].enabled) continue;
        const ChannelState& s = ChannelStates[c];
        // LinkSlot sends unset links to the rest pose, so they add nothing.
        const Vec3f& p0 = PoseSlot(LinkSlot(s.links[0]))[v];
        const Vec3f& p1 = PoseSlot(LinkSlot(s.links[1]))[v];
        const Vec3f& p2 = PoseSlot(LinkSlot(s.links[2]))[v];
        const Vec3f& p3 = PoseSlot(LinkSlot(s.links[3]))[v];
        sum.x = sum.x + PerformanceGain * (s.w[0] * (p0.x - n.x) + s.w[1] * (p1.x - n.x) + s.w[2] * (p2.x - n.x) + s.w[3] * (p3.x - n.x));
        sum.y = sum.y + PerformanceGain * (s.w[0] * (p0.y - n.y) + s.w[1] * (p1.y - n.y) + s.w[2] * (p2.y - n.y) + s.w[3] * (p3.y - n.y));
        sum.z = sum.z + PerformanceGain * (s.w[0] * (p0.z - n.z) + s.w[1] * (p1.z - n.z) + s.w[2] * (p2.z - n.z) + s.w[3] * (p3.z - n.z));
    }
    return sum;
}

void ClearCurrentChannel()
{
    // An out-of-range CurrentChannel changes nothing.
    if (CurrentChannel >= 0 && CurrentChannel < ChannelCount)
        PerformanceChannels[CurrentChannel].enabled = 0;
}
