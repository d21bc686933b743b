// Recording and TEST MODE in the window. The pad and the blend are worked
// out by core/anim/recording.cpp; here are the modes, the lamps and the
// redraws.
#include "window/steps/performance.h"

#include <algorithm>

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
#include "core/sculpt/edit_history.h"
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
    // The whole take is one step of the edit history, the channel's switch included.
    OpenKeyStep("performance take");
    ClearLamps();
    InputTable[InputTestState] = 0;
    SetFrameTimer(TimerIntervalMs());
    InputTable[InputRecordState] = 1;
    RedrawButtonPanelBothBuffers();
    AppMode = ModeRecord;
    BeginPerformance();
    // The voice plays through the take, and the take runs on its clock.
    StopSound();
    PlaySoundRange(FrameRange.startFrame, FrameRange.endFrame);
    StartTakeClock(FrameRange.currentFrame, FrameRange.endFrame, PlatformTicks());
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
    StopSound();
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
    CloseKeyStep();
}

// The take runs on the voice's clock (the frame timer's without a sound):
// whatever messages arrive, a frame is stored when its time comes, holding
// where the mouse is then. Motion only moves the pad.
void RecordTick()
{
    FrameRangeState& r = FrameRange;
    const int32_t due = std::max(TakeClockFrame(PlatformTicks(), SoundPositionMs()), r.startFrame);
    const bool recording = InputTable[InputRecordState] == 1;
    if (r.currentFrame < r.endFrame && recording && due >= r.currentFrame) {
        float x, y;
        PadPosition(InputTable[InputMouseX], InputTable[InputMouseY], &x, &y);
        // Frames a slow tick passed over hold the same position: every frame
        // of the take has its sample.
        const int32_t last = std::min(due, r.endFrame - 1);
        for (int32_t f = r.currentFrame; f <= last; f++) StoreRecordedSample(f, x, y);
        // Only the vertices the view drew are worked out, from the first tick on.
        visibleOnlyEval = 1;
        ShowRecordedFrame(last);
        LayoutButtonPanel();
        ResetOverlay();
        DrawButtonPanel();
        DrawStripAtCurrentFrame();
        visibleOnlyEval = 1;
        DrawHead();
        r.currentFrame = last + 1;
    }
    // The last frame is shown for its time, as the voice plays on to the end frame.
    if (r.currentFrame >= r.endFrame && due >= r.endFrame && (AppMode == ModeRecord || recording))
        FinishRecording();
    else if (AppMode == ModeRecord && recording)
        SetFrameTimerDue(MsUntilNextFrame(PlatformTicks(), SoundPositionMs()));
    if (InputTable[InputRecordState] == 3) {
        InputTable[InputRecordState] = 0;
        AppMode = ModeIdle;
        KillFrameTimer();
        StopSound();
        RepaintPanels();
        visibleOnlyEval = 0;
        r.currentFrame = r.startFrame;
        RedrawButtonPanelBothBuffers();
        CloseKeyStep();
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
