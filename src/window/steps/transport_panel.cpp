// The transport panel's clicks, the number boxes' digit entry and the scrub
// strip. The frame arithmetic and the range rules are the core's
// (core/time/transport.h).
#include "window/steps/transport_panel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <string>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/status.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/platform/platform.h"
#include "window/screen/screen.h"
#include "window/steps/performance.h"
#include "window/steps/sound_track.h"
#include "window/steps/transport_steps.h"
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
        if (AppMode != ModePreviewForward) {
            PlaySoundRange(FrameRange.currentFrame, FrameRange.endFrame);
            StartForwardClock();
        }
        AppMode = ModePreviewForward;
        return;
    }
    RebuildKeyLists();
    AppMode = ModePlayForward;
    StopSound();
    PlaySoundRange(FrameRange.currentFrame, FrameRange.endFrame);
    StartForwardClock();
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

enum { KeyEnter = 0x1C, KeyPadEnter = 0x11C, NumberDigits = 4 };

// The digit a key types: the main row (1 is 0x02 .. 9 is 0x0A, 0 is 0x0B) or
// the keypad; -1 for any other key.
static int DigitOfKey(int code)
{
    if (code >= 0x02 && code <= 0x0A) return code - 0x01;
    if (code == 0x0B) return 0;
    static const int keypad[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    for (int d = 0; d < 10; d++)
        if (code == keypad[d]) return d;
    return -1;
}

// The box while it is typed into: the shown value selected (white on blue,
// so the first digit replaces it), or the digits typed so far and a caret.
static void DrawEntry(int box, bool selected)
{
    const ButtonRecord& b = ButtonPanel.records[box];
    for (int i = 0; i < 2; i++) {
        ResetOverlay();
        DrawButtonPanel();
        if (selected) {
            SetColour(40, 80, 170);
            FillRect(b.x + 4, b.y + 4, b.x + b.width - 4, b.y + b.height - 4);
            SetColour(255, 255, 255);
            SetTextPosition(b.x + 5, b.y + 7);
            DrawText(b.label);
        }
        SwapFrame();
    }
}

bool EditNumberBox(int box, int32_t* value)
{
    ButtonRecord& b = ButtonPanel.records[box];
    char saved[ButtonLabelSize];
    memcpy(saved, b.label, sizeof saved);
    std::string typed;
    bool selected = true, done = false, applied = false;
    bool quitRequested = false, closeRequested = false;
    int resizedWidth = 0, resizedHeight = 0;
    b.state = 1;
    DrawEntry(box, selected);
    while (!done) {
        PlatformEvent e;
        PlatformWaitEvent(&e);
        bool changed = false;
        switch (e.kind) {
        case EventKeyDown: {
            if (e.code & KeyRepeatBit) break;   // a held key types once
            const int digit = DigitOfKey(e.code);
            if (digit >= 0) {
                if (selected) typed.clear();
                selected = false;
                if (typed.size() < NumberDigits) typed += (char)('0' + digit);
                changed = true;
            } else if (e.code == KeyBackspace) {
                // The last digit of what is shown goes: of the selected value
                // too, read without its leading zeros.
                if (selected) {
                    typed = saved;
                    typed.erase(0, std::min(typed.find_first_not_of('0'), typed.size()));
                }
                selected = false;
                if (!typed.empty()) typed.pop_back();
                changed = true;
            } else if (e.code == KeyEnter || e.code == KeyPadEnter) {
                applied = !selected && !typed.empty();
                done = true;
            } else if (e.code == KeyEsc) {
                done = true;
            }
            break;
        }
        case EventLeftDown:
            // A click elsewhere ends the entry as Enter would.
            applied = !selected && !typed.empty();
            done = true;
            break;
        case EventExpose:
            PlatformPresent();
            break;
        case EventResize:
            resizedWidth = e.x;
            resizedHeight = e.y;
            break;
        case EventQuit:
            quitRequested = done = true;
            break;
        case EventCloseRequest:
            closeRequested = done = true;
            break;
        default:
            break;
        }
        if (changed && !done) {
            snprintf(b.label, ButtonLabelSize, "%s_", typed.c_str());
            DrawEntry(box, false);
        }
    }
    memcpy(b.label, saved, sizeof saved);
    if (applied) *value = (int32_t)strtol(typed.c_str(), nullptr, 10);
    if (resizedWidth > 0 && resizedHeight > 0) PlatformPushResize(resizedWidth, resizedHeight);
    if (quitRequested) PlatformPushQuit();
    if (closeRequested) PlatformPushCloseRequest();
    return applied;
}

// Why a typed value was not taken as it is, on the status line.
static void SayCorrection(int box, int32_t typed, const FrameRangeState& before)
{
    const FrameRangeState& r = FrameRange;
    const bool end = box == PanelEndBox;
    const int32_t got = end ? r.endFrame : r.startFrame;
    char said[StatusTextSize] = "";
    if (got != typed) {
        if (typed > got)
            snprintf(said, sizeof said, "%s limited to %d: frames go up to %d", end ? "end" : "start", got, MaxFrame);
        else
            snprintf(said, sizeof said, "%s raised to %d: %s", end ? "end" : "start", got,
                     end ? "a range is two frames at least" : "frames start at 1");
    }
    const int32_t other = end ? r.startFrame : r.endFrame;
    const int32_t otherBefore = end ? before.startFrame : before.endFrame;
    if (other != otherBefore) {
        const size_t n = strlen(said);
        snprintf(said + n, sizeof said - n, "%s%s moved to %d to keep the range in order", n ? "; " : "",
                 end ? "start" : "end", other);
    }
    // A range that now runs past the sound says so too.
    const size_t n = strlen(said);
    DescribeSilentFrames(said + n + (n ? 2 : 0), sizeof said - n - 2);
    if (n && said[n + 2]) said[n] = ';', said[n + 1] = ' ';
    if (said[0]) ShowStatusNow("%s", said);
}

static void EditBox(int box, int other, void (*takeValue)(int32_t))
{
    ButtonPanel.records[box].state = 1;
    ButtonPanel.records[other].state = 0;
    int32_t value = 0;
    if (EditNumberBox(box, &value)) {
        const FrameRangeState before = FrameRange;
        takeValue(value);
        SayCorrection(box, value, before);
    }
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
