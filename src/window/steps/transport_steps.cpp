// The transport's operations in the window: they set and kill the frame
// timer, redraw the button panel, the strip and the view, and leave the frame
// arithmetic to the rules of core/time/transport.cpp.
#include "window/steps/transport_steps.h"

#include <cstdint>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/modes.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/panels/preview.h"
#include "window/platform/platform.h"
#include "window/screen/screen.h"
#include "window/steps/sound_track.h"
#include "window/view/view.h"

// The frame forward playback showed last: a tick between frames draws nothing.
static int32_t forwardShown = -1;

void StartForwardClock()
{
    StartTakeClock(FrameRange.currentFrame, FrameRange.endFrame, PlatformTicks());
    forwardShown = -1;
}

static bool TransportKeysBlocked()
{
    return AppMode == ModeRecord || AppMode == ModeTest;
}

static void DrawStripAndPanel()
{
    DrawStripAtCurrentFrame();
    ResetOverlay();
    DrawButtonPanel();
}

// Evaluates the current frame (a frame 0 shown as 1) and draws the view,
// which swaps it to the front.
static void ShowCurrentFrame()
{
    FrameRange.currentFrame = ShownFrame(FrameRange.currentFrame);
    EvaluateFrame(FrameRange.currentFrame);
    SetupView();
    DrawView();
}

void StartPlayForward()
{
    if (TransportKeysBlocked())
        return;
    SetFrameTimer(TimerIntervalMs());
    SetTransportLamps(InputPlayForward);
    RedrawButtonPanelBothBuffers();
    RebuildKeyLists();
    AppMode = IsPreviewMode(AppMode) ? ModePreviewForward : ModePlayForward;
    PlaySoundRange(FrameRange.currentFrame, FrameRange.endFrame);
    StartForwardClock();
}

void StartPlayBackward()
{
    if (TransportKeysBlocked())
        return;
    SetFrameTimer(TimerIntervalMs());
    StopSound();
    SetTransportLamps(InputPlayBackward);
    RedrawButtonPanelBothBuffers();
    RebuildKeyLists();
    AppMode = IsPreviewMode(AppMode) ? ModePreviewBackward : ModePlayBackward;
    // Backward playback is silent; the sound waits at the frame.
    SeekSound(FrameRange.currentFrame);
}

void StopPlayback()
{
    if (IsPreviewMode(AppMode)) {
        KillFrameTimer();
        StopSound();
        SetTransportLamps(InputStop);
        AppMode = ModePreviewStopped;
        RedrawButtonPanelBothBuffers();
        return;
    }
    if (TransportKeysBlocked())
        return;
    StopSound();
    KillFrameTimer();
    SetTransportLamps(InputStop);
    RedrawButtonPanelBothBuffers();
    RebuildKeyLists();
    AppMode = ModeIdle;
    EvaluateFrame(ShownFrame(FrameRange.currentFrame));
    SetupView();
    StopSound();
    RepaintPanels();
}

// The strip and the panel of a single step go into both buffers, so the
// next swap does not bring back the frame before.
static void DrawStepInBothBuffers()
{
    LayoutButtonPanel();
    DrawToBack();
    DrawStripAndPanel();
    DrawToFront();
    DrawStripAndPanel();
    DrawToBack();
}

void StepForward()
{
    if (AppMode != ModeIdle)
        return;
    solidPreference = solidView;
    RebuildKeyLists();
    FrameRange.currentFrame = FrameAfter(FrameRange.currentFrame);
    StopSound();
    PlaySoundSnippet(FrameRange.currentFrame);
    DrawStepInBothBuffers();
    ShowCurrentFrame();
}

void StepBackward()
{
    if (AppMode != ModeIdle)
        return;
    solidPreference = solidView;
    RebuildKeyLists();
    FrameRange.currentFrame = FrameBefore(FrameRange.currentFrame);
    SeekSound(FrameRange.currentFrame);
    DrawStepInBothBuffers();
    ShowCurrentFrame();
}

// The forward step on the take's clock, with the sound started again where
// the loop begins.
static void Advance()
{
    if (AdvanceForward(PlatformTicks(), SoundPositionMs()))
        PlaySoundRange(FrameRange.startFrame, FrameRange.endFrame);
}

// The next tick when the next frame is due on the take's clock, not an
// interval after this one was drawn: drawing time then costs no frame
// unless it takes longer than a frame.
static void ScheduleNextFrame()
{
    SetFrameTimerDue(MsUntilNextFrame(PlatformTicks(), SoundPositionMs()));
}

void PlaybackStep()
{
    FrameRangeState& r = FrameRange;
    if (AppMode == ModePlayForward && InputTable[InputPlayForward] == 1) {
        Advance();
        if (ShownFrame(r.currentFrame) != forwardShown) {
            DrawStripAndPanel();
            ShowCurrentFrame();
            forwardShown = r.currentFrame;
        }
        ScheduleNextFrame();
    } else if (AppMode == ModePreviewForward && InputTable[InputPlayForward] == 1) {
        Advance();
        r.currentFrame = ShownFrame(r.currentFrame);
        if (r.currentFrame != forwardShown) {
            DrawStripAndPanel();
            DrawPreviewFrame(r.currentFrame);
            ShowStatus("%s", PreviewNote);
            SwapFrame();
            forwardShown = r.currentFrame;
        }
        ScheduleNextFrame();
    } else if (AppMode == ModePlayBackward && InputTable[InputPlayBackward] == 1) {
        r.currentFrame = FrameBackward(r.currentFrame, 3);
        DrawStripAndPanel();
        ShowCurrentFrame();
    } else if (AppMode == ModePreviewBackward && InputTable[InputPlayBackward] == 1) {
        r.currentFrame = FrameBackward(r.currentFrame, 1);
        DrawStripAndPanel();
        ShowStatus("%s", PreviewNote);
        r.currentFrame = ShownFrame(r.currentFrame);
        DrawPreviewFrame(r.currentFrame);
        SwapFrame();
    }
}
