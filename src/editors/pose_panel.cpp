// Placeholder: the pose panel comes with its own change. The click step
// already keeps its promise to the mode machine: a press that reaches it
// waits for its release.
#include "editors/pose_panel.h"

#include "shell/input.h"

void BuildPosePanel() {}
void DrawGroupBars() {}
void GroupBarClick() {}

void PosePanelClick()
{
    AppMode = ModeWaitRelease;
}
