// Recording and TEST MODE in the window. The pad and the blend are worked
// out by core/anim/recording.cpp; here are the modes, the lamps and the
// redraws.
#include "window/steps/performance.h"

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim/recording.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/mesh/mesh_store.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/panels/pose_panel.h"
#include "window/platform/platform.h"
#include "window/screen/screen.h"
#include "window/steps/sound_track.h"
#include "window/view/view.h"

static void ClearLamps()
{
    InputTable[InputPlayBackward] = 0;
    InputTable[InputStop] = 0;
    InputTable[InputPlayForward] = 0;
}

static void DrawHead()
{
    SetupView();
    DrawView();
}

static void BeginPerformance()
{
    RebuildKeyLists();
    const int group = PerformanceGroup();
    if (AppMode != ModeTest)
        PerformanceChannels[group - 1].enabled = 1;
    DrawGroupBarsBothBuffers();
    FrameRange.currentFrame = FrameRange.startFrame;
    DrawHead();
    for (int k = 0; k < 4; k++)
        PerformanceChannels[CurrentChannel].links[k] = RecordLinks[k];
}

void StartRecording()
{
    ClearLamps();
    InputTable[InputTestState] = 0;
    SetFrameTimer(TimerIntervalMs());
    InputTable[InputRecordState] = 1;
    RedrawButtonPanelBothBuffers();
    AppMode = ModeRecord;
    BeginPerformance();
}

void StartTestMode(int fromButton)
{
    if (fromButton)
        ShowStatusNow("Hit <esc> to exit TEST MODE");
    ClearLamps();
    InputTable[InputTestState] = 1;
    InputTable[InputRecordState] = 0;
    solidPreference = solidView;
    RedrawButtonPanelBothBuffers();
    AppMode = ModeTest;
    BeginPerformance();
    // The mode tick that follows a start acts only through its TEST MODE step.
    TestTick();
}

static void FinishRecording()
{
    KillFrameTimer();
    AppMode = ModeIdle;
    visibleOnlyEval = 0;
    FrameRange.currentFrame = FrameRange.startFrame;
    EvaluateFrame(1);
    DrawHead();
    InputTable[InputRecordState] = 0;
    RedrawButtonPanelBothBuffers();
    for (int i = 0; i < 2; i++) {
        DrawStripAtCurrentFrame();
        SwapFrame();
    }
}

void RecordTick()
{
    FrameRangeState& r = FrameRange;
    if (r.currentFrame < r.endFrame && InputTable[InputRecordState] == 1) {
        float x, y;
        PadPosition(InputTable[InputMouseX], InputTable[InputMouseY], &x, &y);
        StoreRecordedSample(r.currentFrame, x, y);
        // Only the vertices the view drew are worked out, from the first tick on.
        visibleOnlyEval = 1;
        ShowRecordedFrame(r.currentFrame);
        LayoutButtonPanel();
        ResetOverlay();
        DrawButtonPanel();
        PlaySoundSnippet(r.currentFrame);
        DrawStripAtCurrentFrame();
        visibleOnlyEval = 1;
        DrawHead();
        r.currentFrame++;
    }
    if (r.currentFrame >= r.endFrame && (AppMode == ModeRecord || InputTable[InputRecordState] == 1))
        FinishRecording();
    if (InputTable[InputRecordState] == 3) {
        InputTable[InputRecordState] = 0;
        AppMode = ModeIdle;
        KillFrameTimer();
        RepaintPanels();
        visibleOnlyEval = 0;
        r.currentFrame = r.startFrame;
        RedrawButtonPanelBothBuffers();
    }
}

void TestTick()
{
    const int state = InputTable[InputTestState];
    if (state != 1 && state != 2)
        return;
    float x, y;
    PadPosition(InputTable[InputMouseX], InputTable[InputMouseY], &x, &y);
    ShowTestBlend(x, y);
    if (state == 1) {
        DrawHead();
        return;
    }
    visibleOnlyEval = 1;
    DrawHead();
    InputTable[InputBothButtons] = 0;
    InputTable[InputRightButton] = 0;
    InputTable[InputLeftButton] = 0;
    InputTable[InputTestState] = 0;
    AppMode = ModeIdle;
    solidView = solidPreference;
    DrawHead();
    InputTable[InputStop] = 1;
    InputTable[InputPlayBackward] = 0;
    InputTable[InputPlayForward] = 0;
    InputTable[InputRecordState] = 0;
    RedrawButtonPanelBothBuffers();
    ShowStatusNow("      ");
}
