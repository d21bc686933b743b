// The pose panel and the group selector. A press that reaches the click step
// waits there for its release, so the mode machine never sticks.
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
