// Placeholder: the pose panel comes with its own change. The click step
// already keeps its promise to the mode machine: a press that reaches it
// waits for its release.
#include "editors/pose_panel.h"

#include "anim/pose_table.h"
#include "base/modes.h"
#include "draw/buffers.h"

void BuildPosePanel() {}
void DrawGroupBars() {}
void GroupBarClick() {}

void PosePanelClick()
{
    AppMode = ModeWaitRelease;
}

void CaptureThumbnail(int p)
{
    if (p < 1 || p > LastPose)
        return;
    const PanelButton& b = PoseTable[p];
    CaptureThumbnailRect(p, b.x0, b.y0, b.x1, b.y1);
}
