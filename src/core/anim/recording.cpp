// The arithmetic of a live performance: no window, so it is tested alone.
#include "core/anim/recording.h"

#include <algorithm>

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/mesh/mesh_store.h"

void PadPosition(int32_t mouseX, int32_t mouseY, float* x, float* y)
{
    float px = ((mouseX - 100) / 700.0f - 0.5f) * 20;
    float py = ((mouseY - 250) / 700.0f - 0.5f) * 20;
    px = std::clamp(px, -10.0f, 10.0f);
    py = std::clamp(py, -10.0f, 10.0f);
    *x = px * 0.1f;
    *y = py * 0.1f;
}

int PerformanceGroup()
{
    int group = CurrentGroup();
    if (group < 1 || group > ChannelCount)
        group = CurrentChannel + 1;
    CurrentChannel = group - 1;
    GroupPoses(group, RecordLinks);
    return group;
}

void StoreRecordedSample(int f, float x, float y)
{
    if (f < 0 || f >= ChannelFrameCount)
        return;
    PerformanceChannels[CurrentChannel].x[f] = x;
    PerformanceChannels[CurrentChannel].y[f] = y;
}

// PerformanceGain * sum_k w_k (P_k - N) of vertex v, in the order the
// channel evaluation rounds it.
static Vec3f BlendOffset(int v, const float w[4])
{
    const Vec3f n = neutral[v];
    Vec3f sum = {0, 0, 0};
    for (int k = 0; k < 4; k++) {
        const Vec3f p = PoseSlot(LinkSlot(RecordLinks[k]))[v];
        sum.x += w[k] * (p.x - n.x);
        sum.y += w[k] * (p.y - n.y);
        sum.z += w[k] * (p.z - n.z);
    }
    return {PerformanceGain * sum.x, PerformanceGain * sum.y, PerformanceGain * sum.z};
}

void ShowRecordedFrame(int f)
{
    // The frame evaluation with the recorded channel alone: the same sums,
    // run over whole blocks of vertices, which keeps a tick within a frame
    // time on a dense head.
    int32_t enabled[ChannelCount];
    for (int c = 0; c < ChannelCount; c++) {
        enabled[c] = PerformanceChannels[c].enabled;
        PerformanceChannels[c].enabled = c == CurrentChannel;
    }
    EvaluateFrame(f);
    for (int c = 0; c < ChannelCount; c++) PerformanceChannels[c].enabled = enabled[c];
}

void ShowTestBlend(float x, float y)
{
    float w[4];
    PadWeights(x, y, w);
    Vec3f* display = DisplaySlot();
    for (int v = 0; v < vertexCount; v++) {
        const Vec3f n = neutral[v], b = BlendOffset(v, w);
        display[v] = {n.x + b.x, n.y + b.y, n.z + b.z};
    }
}
