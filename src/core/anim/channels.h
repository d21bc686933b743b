// Performance channels: eight channels, each tied to a group of four poses
// laid out on the corners of a square pad, storing one pad position per
// frame. PadWeights turns a position into four corner weights; the enabled
// channels add their weighted poses to every vertex.
#pragma once

#include <cstdint>

#include "core/base/vec3f.h"

enum {
    ChannelCount = 8,           // also the number of groups
    ChannelFrameCount = 10002,  // frames 0..10001
    GroupNameSize = 255,        // 254 characters and the NUL
};

// A pad held in a corner moves the vertex 1.3 times as far as the corner pose.
constexpr float PerformanceGain = 1.3f;

struct PerformanceChannel {
    int32_t enabled;                // evaluated and saved when non-zero
    float x[ChannelFrameCount];     // pad position per frame, normally -1..1
    float y[ChannelFrameCount];
    int32_t links[4];               // pose of each pad corner (see below)
};

// Group g (1..8) owns poses 4g-3..4g and records into channel g-1. Its corner
// layout, shared by the pad and the pose panel:
//   link 0: pose 4g-3, pad (+1, +1), upper right
//   link 1: pose 4g-2, pad (-1, +1), upper left
//   link 2: pose 4g-1, pad (+1, -1), lower right
//   link 3: pose 4g,   pad (-1, -1), lower left
extern PerformanceChannel PerformanceChannels[ChannelCount];

// The values of one frame, prepared once per frame for every enabled channel.
struct ChannelState {
    int32_t links[4];
    float w[4];
    float x, y;
};
extern ChannelState ChannelStates[ChannelCount];
extern int32_t channelStatesFrame;  // the frame last prepared (0 at start)

// Group names, per channel index ("group0".."group7" at start-up; a scene
// file may replace them).
extern char GroupNames[ChannelCount][GroupNameSize];

extern int32_t CurrentChannel;   // 0..7: recorded, tried in TEST MODE, cleared
extern int32_t SelectedPose;     // 1 at start; 4c + 1 after a click on group c's bar
extern int32_t RecordLinks[4];   // poses of CurrentGroup in link order

// Sets the group names to "group0".."group7" (start-up; also done before main).
void SetDefaultGroupNames();
// Start: every channel disabled and empty, the default names, group 1
// current, nothing prepared.
void ResetChannels();

// (SelectedPose - 1) / 4 + 1: always CurrentChannel + 1.
int CurrentGroup();
// The group (1..8) of a performance pose 1..32, 0 for any other pose.
int GroupOfPose(int pose);
// The four poses of group g (1..8) in link order.
void GroupPoses(int group, int32_t poses[4]);

// Weights of the four corners at pad position (x, y): bilinear across the
// square, scaled by the distance from the centre (saturating at 1). Not
// clamped: positions outside the square give negative weights.
void PadWeights(float x, float y, float w[4]);

// Fills the state of every enabled channel from its sample at frame f
// (0..10001); disabled channels keep their old state.
void PrepareChannelStates(int f);

// Sum over enabled channels of PerformanceGain * sum_k w_k (P_k - N) for
// vertex v at frame f; prepares the states first when f is not the frame last
// prepared. The per-vertex reference of what EvaluateFrame computes.
Vec3f PerformanceDisplacement(int f, int v);

// "clear performances" and the C key: disables CurrentChannel. Its samples and
// links stay. The caller redraws the group label bars (in both buffers) and
// clears the menu item's check state.
void ClearCurrentChannel();

// The pose-bank slot that link k of a channel state reads: the link itself
// when it is a pose 1..51, else the rest pose (which adds nothing), so a
// channel whose links were never set cannot feed the display slot back into
// itself or read outside the bank.
inline int32_t LinkSlot(int32_t link) { return link >= 1 && link <= 51 ? link : 51; }
