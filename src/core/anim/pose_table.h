// Pose numbering and the pose table: what each pose-bank slot means to the
// animator, and the label and panel button of every pose.
//
// Pose index 0 is the display slot (never a key or a link), 1..32 the
// performance poses (group g owns 4g-3..4g), 33..50 the named phoneme poses,
// 51 the rest pose (a copy of the neutral, used where a track has no key).
#pragma once

#include <cstdint>

enum {
    PoseTableSize = 55,     // entries 51..54 stay zero: empty labels
    FirstPerformancePose = 1,
    LastPerformancePose = 32,
    FirstPhonemePose = 33,
    LastPose = 50,
    PoseLabelSize = 256,
};

// One button of the pose panel or the group panel, in OverlayUnits.
struct PanelButton {
    float x0, y0, x1, y1;
    char label[PoseLabelSize];
    int32_t flag;           // group buttons: the selected group; pose buttons 0
};

// Indexed by pose index. The labels are filled before main runs and never
// change; the pose panel layout (re)assigns the rectangles.
extern PanelButton PoseTable[PoseTableSize];

// Writes the labels of poses 1..50: "0001".."0032" and the phoneme names.
void SetPoseLabels();

// The label of a pose index, "" for anything outside 1..50.
const char* PoseLabel(int pose);
