// The transport panel's clicks, the number boxes' digit entry and the scrub
// strip. The frame arithmetic and the range rules are the core's
// (core/time/transport.h).
#include "window/steps/transport_panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/modes.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/platform/platform.h"
#include "window/screen/screen.h"
#include "window/steps/performance.h"
#include "window/steps/sound_track.h"
#include "window/view/view.h"

// ---------------------------------------------------------------------------
// Scrub

// The frame whose snippet the drag played last; 0 before the drag has played one.
static int32_t scrubHeardFrame = 0;

void ScrubStep()
{
    if (AppMode == ModeIdle && InputQuery(InputLeftButton) == 1) {
        SampleMouse();
        if (sampledMouseY < 40)
            AppMode = ModeScrub;
    }
    if (AppMode != ModeScrub)
        return;
    SampleMouse();
    FrameRangeState& r = FrameRange;
    r.currentFrame = ScrubFrameAt(sampledMouseX);
    DrawToBack();
    DrawStripAtCurrentFrame();
    ResetOverlay();
    DrawButtonPanel();
    DrawToBack();
    r.currentFrame = ShownFrame(r.currentFrame);
    EvaluateFrame(r.currentFrame);
    SetupView();
    DrawView();
    ResetOverlay();
    DrawToBack();
    // The syllable under the cursor is heard whenever the drag reaches a new frame.
    if (r.currentFrame != scrubHeardFrame) {
        StopSound();
        PlaySoundSnippet(r.currentFrame);
        scrubHeardFrame = r.currentFrame;
    }
    if (InputQuery(InputLeftButton) != 1) {
        AppMode = ModeIdle;
        scrubHeardFrame = 0;
        DrawToFront();
        ResetOverlay();
        DrawButtonPanel();
        DrawToBack();
        ResetOverlay();
        DrawButtonPanel();
    }
}

// ---------------------------------------------------------------------------
// Buttons

static bool MouseOnRecord(int index)
{
    const ButtonRecord& b = ButtonPanel.records[index];
    return MouseInRect((float)b.x, (float)b.y, (float)(b.x + b.width), (float)(b.y + b.height)) != 0;
}

static void StopButton()
{
    KillFrameTimer();
    StopSound();
    SetTransportLamps(InputStop);
    RedrawButtonPanelBothBuffers();
    if (AppMode == ModePreviewForward || AppMode == ModePreviewBackward)
        AppMode = ModePreviewStopped;
    RepaintPanels();
    RebuildKeyLists();
    if (!IsPreviewMode(AppMode))
        AppMode = ModeIdle;
}

static void PlayForwardButton()
{
    SetFrameTimer(TimerIntervalMs());
    SetTransportLamps(InputPlayForward);
    RedrawButtonPanelBothBuffers();
    if (IsPreviewMode(AppMode)) {
        if (AppMode != ModePreviewForward)
            PlaySoundRange(FrameRange.currentFrame, FrameRange.endFrame);
        AppMode = ModePreviewForward;
        return;
    }
    RebuildKeyLists();
    AppMode = ModePlayForward;
    StopSound();
    PlaySoundRange(FrameRange.currentFrame, FrameRange.endFrame);
}

static void PlayBackwardButton()
{
    StopSound();
    SetFrameTimer(TimerIntervalMs());
    SetTransportLamps(InputPlayBackward);
    RedrawButtonPanelBothBuffers();
    if (IsPreviewMode(AppMode)) {
        AppMode = ModePreviewBackward;
        return;
    }
    RebuildKeyLists();
    AppMode = ModePlayBackward;
}

// The press is not consumed: a button held down acts again on every tick.
void PanelClick()
{
    if (InputQuery(InputLeftButton) != 1)
        return;
    if (AppMode != ModeIdle && AppMode != ModePlayForward && AppMode != ModePlayBackward && !IsPreviewMode(AppMode))
        return;
    SampleMouse();
    // Recording and TEST MODE set their own modes, lamps and timer.
    if (MouseOnRecord(PanelRecord) && AppMode == ModeIdle)
        StartRecording();
    if (MouseOnRecord(PanelTest) && !IsPreviewMode(AppMode))
        StartTestMode(1);
    if (MouseOnRecord(PanelStop))
        StopButton();
    if (MouseOnRecord(PanelPlayForward))
        PlayForwardButton();
    if (MouseOnRecord(PanelPlayBackward))
        PlayBackwardButton();
}

// ---------------------------------------------------------------------------
// Number boxes

static void DrawPanelBothBuffers()
{
    for (int i = 0; i < 2; i++) {
        ResetOverlay();
        DrawButtonPanel();
        SwapFrame();
    }
}

enum { KeyEnter = 0x1C };

// Set-1 codes of the main keyboard's digits: 1 is 0x02 .. 9 is 0x0A, 0 is 0x0B.
static int DigitKeyCode(int digit)
{
    return digit == 0 ? 0x0B : 0x01 + digit;
}

static bool AnyDigitDown()
{
    for (int d = 0; d <= 9; d++)
        if (AsyncKeyDown(DigitKeyCode(d)))
            return true;
    return false;
}

void EditNumberBox(int box)
{
    ButtonRecord& b = ButtonPanel.records[box];
    char saved[ButtonLabelSize];
    memcpy(saved, b.label, sizeof saved);
    // A rolling register seeded with the shown value: each digit shifts in
    // from the right, so four digits replace the value completely.
    char digits[5] = "0000";
    const size_t shown = strnlen(b.label, 4);
    memcpy(digits + 4 - shown, b.label, shown);
    for (;;) {
        int key = 0;
        for (int d = 0; d <= 9; d++)
            if (AsyncKeyDown(DigitKeyCode(d)))
                key = '0' + d;
        if (AsyncKeyDown(KeyEnter))
            key = KeyEnter;
        if (AsyncKeyDown(KeyEsc))
            key = KeyEsc;
        if (key >= '0' && key <= '9') {
            memmove(digits, digits + 1, 3);
            digits[3] = (char)key;
            snprintf(b.label, ButtonLabelSize, "%s", digits);
            b.state = 1;
            DrawPanelBothBuffers();
            while (AnyDigitDown())
                PlatformDelay(1);
        } else if (key == KeyEnter) {
            snprintf(b.label, ButtonLabelSize, "%s", digits);
            break;
        } else if (key == KeyEsc) {
            memcpy(b.label, saved, sizeof saved);
            break;
        }
        PlatformDelay(1);
    }
    // What was typed into the box is no message for the window.
    FlushKeyEvents();
}

static void EditBox(int box, int other, void (*takeValue)(int32_t))
{
    ButtonPanel.records[box].state = 1;
    ButtonPanel.records[other].state = 0;
    DrawPanelBothBuffers();
    EditNumberBox(box);
    takeValue((int32_t)strtol(ButtonPanel.records[box].label, nullptr, 10));
    LayoutButtonPanel();
    DrawStripAtCurrentFrame();
    ButtonPanel.records[box].state = 0;
    RedrawButtonPanelBothBuffers();
    DrawToFront();
    DrawStripAtCurrentFrame();
    DrawToBack();
}

void RangeBoxClick()
{
    SampleMouse();
    if (MouseOnRecord(PanelEndBox))
        EditBox(PanelEndBox, PanelStartBox, SetTypedEndFrame);
    else if (MouseOnRecord(PanelStartBox))
        EditBox(PanelStartBox, PanelEndBox, SetTypedStartFrame);
}
