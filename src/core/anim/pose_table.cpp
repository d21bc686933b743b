#include "core/anim/pose_table.h"

#include <cstdio>
#include <cstring>

PanelButton PoseTable[PoseTableSize];

static const char* const phonemeLabels[LastPose - FirstPhonemePose + 1] = {
    "AH", "A", "OO/W", "OH", "EE/YY", "TT", "TH", "SS", "KK/JJ",
    "RR", "MM", "NN", "BIG AH", "VV/FF", "PP/BB", "EH/A", "LL", "Spare",
};

void SetPoseLabels()
{
    for (int p = FirstPerformancePose; p <= LastPerformancePose; p++)
        snprintf(PoseTable[p].label, sizeof PoseTable[p].label, "%04d", p);
    for (int p = FirstPhonemePose; p <= LastPose; p++)
        snprintf(PoseTable[p].label, sizeof PoseTable[p].label, "%s", phonemeLabels[p - FirstPhonemePose]);
}

const char* PoseLabel(int pose)
{
    if (pose < 1 || pose > LastPose) return "";
    return PoseTable[pose].label;
}

// The labels are needed by the scene writer and the command line before any
// panel is laid out, so they are there from the start.
static const int labelsSet = (SetPoseLabels(), 1);
