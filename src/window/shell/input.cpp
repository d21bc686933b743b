// The mode tick, the mouse messages and the keyboard map.
//
// [SECTION] Mode tick
// [SECTION] Help card
// [SECTION] Mouse messages
// [SECTION] Keyboard map
#include "window/shell/input.h"

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/mesh/view_state.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/panels/pose_panel.h"
#include "window/panels/surface_panel.h"
#include "window/screen/screen.h"
#include "window/steps/commands.h"
#include "window/steps/deform_tools.h"
#include "window/steps/menu_steps.h"
#include "window/steps/performance.h"
#include "window/steps/preview_capture.h"
#include "window/steps/timeline_edit.h"
#include "window/steps/transport_panel.h"
#include "window/steps/transport_steps.h"
#include "window/steps/view_steps.h"

// ---------------------------------------------------------------------------
// [SECTION] Mode tick
//
// A flat list of guarded steps, run for every mouse message and for every
// message while playing. Each guard reads AppMode and the slots afresh, so a
// step sees what the steps before it changed; a step that takes a press
// writes 0 into its slot. The order is the contract: a left press in ModeIdle
// that nothing else wanted reaches the pose-panel click and waits there for
// its release.

// The menu column; the command a release chose runs here, in ModeMenu.
static void MenuColumnStep()
{
    if (MenuItem* chosen = MenuStep()) {
        chosen->command();
        FinishMenuCommand();
        // The card goes over the repainted window.
        if (helpRequested) {
            helpRequested = 0;
            ShowHelp();
        }
    }
}

void ModeTick()
{
    // 1. The recording step also runs during a camera drag; while nothing is
    //    recorded it only acts once the current frame has reached the end frame.
    if (AppMode == ModeRotateView)
        RecordTick();
    // 2. The scrub strip along the bottom edge.
    ScrubStep();
    // 3. The transport buttons (guarded inside: left press in the modes it serves).
    PanelClick();
    // 4. The menu column: opening in ModeIdle, tracking and closing in ModeMenu.
    if (AppMode == ModeIdle)
        MenuColumnStep();
    if (AppMode == ModeMenu)
        MenuColumnStep();
    // 5. The group bars.
    if (AppMode == ModeIdle)
        GroupBarClick();
    // 6. The track row of the phoneme strip, then its frames: a click goes
    //    to a frame, a press on a key drags it, Shift picks keys.
    if (AppMode == ModeIdle && InputQuery(InputLeftButton) != 0)
        StripRowClick();
    if (AppMode == ModeIdle && InputQuery(InputLeftButton) == 1)
        StripPress();
    if (AppMode == ModeKeyDrag || AppMode == ModeKeySpan)
        StripDragStep();
    // 7. Both buttons held: circle selection, from any mode.
    if (InputQuery(InputBothButtons) == 1 && AppMode != ModeSelectCircle) {
        // A circle selection may interrupt TEST MODE; its lamp goes out with it.
        if (AppMode == ModeTest)
            InputTable[InputTestState] = 0;
        BeginCircleSelect();
        AppMode = ModeSelectCircle;
    }
    // 8. The range boxes, then the press of the camera drag.
    if (InputQuery(InputLeftButton) == 1 && AppMode == ModeIdle) {
        RangeBoxClick();
        RotationPress();
    }
    // 9. TEST MODE.
    if (AppMode == ModeTest)
        TestTick();
    // 10, 11. The camera drag and its release.
    if (AppMode == ModeRotateView && InputQuery(InputLeftButton) == 1)
        RotationDrag();
    if (AppMode == ModeRotateView && InputQuery(InputLeftButton) == 2)
        RotationRelease();
    // 12. The surface panel.
    if (InputQuery(InputLeftButton) == 1 && AppMode == ModeIdle)
        SurfacePanelClick();
    SurfacePanelHover();
    // 13. The pose panel: always ends in ModeWaitRelease.
    if (InputQuery(InputLeftButton) == 1 && AppMode == ModeIdle) {
        PosePanelClick();
        AppMode = ModeWaitRelease;
    }
    // 14. The release that a taken press waited for.
    if (InputQuery(InputLeftButton) == 2 && AppMode == ModeWaitRelease) {
        InputTable[InputLeftButton] = 0;
        AppMode = ModeIdle;
    }
    // 15. The circle drag and the selection on release.
    if (AppMode == ModeSelectCircle)
        CircleSelectStep();
    // 16, 17. The deformation drag.
    if (InputQuery(InputRightButton) == 1 && AppMode == ModeIdle && InputQuery(InputBothButtons) == 0) {
        BeginDeform();
        AppMode = ModeDeform;
    }
    if (InputQuery(InputRightButton) > 0 && AppMode == ModeDeform)
        DeformStep();
    // 18. Playback (acts only when the matching lamp is lit).
    PlaybackStep();
}

// ---------------------------------------------------------------------------
// [SECTION] Help card
//
// The keys and mouse gestures, over the view until the next key or click.

static const char* const helpLines[] = {
    "Keys and mouse                                   (a key or a click closes this)",
    "Ctrl+O  open a scene                    Ctrl+S  save the scene",
    "Ctrl+Z  undo                            Ctrl+Shift+Z, Ctrl+Y  redo",
    "Space  play / stop      D  play   A  play backward   S  stop",
    "Left, Right arrows  a frame back, on    Backspace  delete the key at the frame",
    "1  front view   3  side view   F  frame the selection   M  solid / wireframe",
    "Mouse wheel over the head  zoom         Left drag on the head  turn it",
    "Both buttons on the head  select a region;  right drag  sculpt it",
    "Click a pose's picture  key it at the frame;  the strip's 1 and 2 choose the track",
    "X  record the chosen group (Esc stops)  T  try it   C  clear it",
    "Drag along the bottom strip  scrub      Click a number box, type, Enter",
    "Click the key strip  go to the frame    Drag a key  move it (Esc puts it back)",
    "Shift-click, Shift-drag  pick keys      Delete  the picked   Ctrl+C, V  copy, paste",
    "Wheel over the keys  zoom   \\  all   [ ]  key before, after   Home, End  range ends",
    "? or F1  this card",
};
enum { HelpX0 = 105, HelpX1 = 1180, HelpY1 = 945 };

int32_t helpShown = 0;
int32_t helpRequested = 0;

void ShowHelp()
{
    const int lines = (int)(sizeof helpLines / sizeof helpLines[0]);
    // The lines are spaced in pixels, as the text is drawn, whatever the window's size.
    const int pitch = (TextCellHeight() * 7 / 5) * OverlayHeight / ClientHeight + 1;
    const int y0 = HelpY1 - pitch * lines - 20;
    DrawToFront();
    ResetOverlay();
    DrawRaisedBox(Vec3f{HelpX0, (float)y0, 0}, Vec3f{HelpX1, HelpY1, 0});
    for (int i = 0; i < lines; i++) {
        if (i == 0)
            SetColour(30, 90, 155);
        else
            SetColour(40, 40, 45);
        SetTextPosition(HelpX0 + 12, HelpY1 - 10 - pitch * (i + 1));
        DrawText(helpLines[i]);
    }
    DrawToBack();
    helpShown = 1;
}

void ResetHelp() { helpShown = helpRequested = 0; }

void HideHelp()
{
    helpShown = 0;
    FullRedraw();
}

// ---------------------------------------------------------------------------
// [SECTION] Mouse messages

void MouseMoveMessage(int x, int y)
{
    // The horizontal factor is 1304, not the 1296 the overlay spans: a point
    // drawn at overlay x is reported up to 8 units further right.
    InputTable[InputMouseX] = (int32_t)((1304.0 / ClientWidth) * x);
    InputTable[InputMouseY] = (int32_t)((1020.0 / ClientHeight) * (ClientHeight - y));
    ModeTick();
}

void LeftButtonMessage(int down)
{
    // A click takes the help card away and does nothing else.
    if (down && helpShown) {
        HideHelp();
        return;
    }
    InputTable[InputLeftButton] = down ? 1 : 2;
    ModeTick();
}

void RightButtonMessage(int down)
{
    InputTable[InputRightButton] = down ? 1 : 2;
    ModeTick();
}

void WheelMessage(int notches)
{
    if (notches == 0)
        return;
    // Over the strip the wheel zooms its time axis, elsewhere the head.
    if (MouseOverStrip())
        StripWheel(notches);
    else if (AppMode == ModeIdle)
        WheelZoomStep(notches);
}

// ---------------------------------------------------------------------------
// [SECTION] Keyboard map

static bool PlaybackKeysAccepted()
{
    return AppMode != ModeRecord && AppMode != ModeTest;
}

// One code per key; an auto-repeated key-down carries 0x4000 and matches none.
void KeyDownMessage(int code)
{
    // Modifiers are kept from their own keys: a key pushed by a test or
    // another program carries no modifier state of its own.
    if (code == KeyShift || code == KeyShiftRight) {
        InputTable[InputShiftHeld] = 1;
        return;
    }
    if (code == KeyCtrl || code == KeyCtrlRight) {
        InputTable[InputCtrlHeld] = 1;
        return;
    }
    if (AppMode == ModeKeyDrag || AppMode == ModeKeySpan) {
        // A drag takes no other key than the one that cancels it.
        if (code == KeyEsc)
            CancelStripDrag();
        return;
    }
    if (helpShown) {
        if (!(code & KeyRepeatBit))
            HideHelp();
        return;
    }
    if (InputTable[InputCtrlHeld]) {
        if (AppMode != ModeIdle)
            return;
        if (code == KeyZ && InputTable[InputShiftHeld])
            RedoKey();
        else if (code == KeyZ)
            UndoKey();
        else if (code == KeyY)
            RedoKey();
        else if (code == KeyC)
            CopyKeysKey();
        else if (code == KeyV)
            PasteKeysKey();
        else if (code == KeyO || code == KeyS) {
            if (code == KeyO)
                GetSceneCommand();
            else
                SaveSceneCommand();
            // A dialog may have taken the key's release.
            InputTable[InputCtrlHeld] = InputTable[InputShiftHeld] = 0;
        }
        return;
    }
    if (code == KeyBackspace || code == KeyDelete) {
        DeleteKeysKey();
    } else if (code == KeyBracketLeft || code == KeyBracketRight || code == KeyHome || code == KeyEnd) {
        if (AppMode != ModeIdle)
            return;
        if (code == KeyBracketLeft) PreviousKeyKey();
        else if (code == KeyBracketRight) NextKeyKey();
        else if (code == KeyHome) StartFrameKey();
        else EndFrameKey();
    } else if (code == KeyBackslash) {
        WholeRangeKey();
    } else if (code == KeySpace) {
        if (!PlaybackKeysAccepted())
            return;
        if (AppMode == ModePlayForward || AppMode == ModePlayBackward || AppMode == ModePreviewForward ||
            AppMode == ModePreviewBackward)
            StopPlayback();
        else
            StartPlayForward();
    } else if (code == KeyF) {
        if (AppMode == ModeIdle)
            ZoomSelectKey();
    } else if (code == Key1 || code == KeyPad1 || code == Key3 || code == KeyPad3) {
        if (AppMode == ModeIdle && (code == Key1 || code == KeyPad1))
            FrontViewKey();
        else if (AppMode == ModeIdle)
            SideViewKey();
    } else if (code == KeySlash || code == KeyF1) {
        if (AppMode == ModeIdle)
            ShowHelp();
    } else if (code == KeyRight) {
        if (AppMode == ModeIdle)
            StepForward();
    } else if (code == KeyLeft) {
        if (AppMode == ModeIdle)
            StepBackward();
    } else if (code == KeyT) {
        // The TEST lamp shows TEST MODE: a T that does not start it (outside
        // ModeIdle, or while the mode cannot start) leaves the lamp dark.
        if (AppMode == ModeIdle) {
            InputTable[InputTestState] = 1;
            StartTestMode(0);
        }
        if (AppMode != ModeTest)
            InputTable[InputTestState] = 0;
    } else if (code == KeyC) {
        OpenKeyStep("clear performance");
        ClearCurrentChannel();
        CloseKeyStep();
        DrawGroupBarsBothBuffers();
    } else if (code == KeyD) {
        if (PlaybackKeysAccepted())
            StartPlayForward();
    } else if (code == KeyA) {
        if (PlaybackKeysAccepted())
            StartPlayBackward();
    } else if (code == KeyS) {
        if (PlaybackKeysAccepted())
            StopPlayback();
    } else if (code == KeyX) {
        if (AppMode == ModeIdle)
            StartRecording();
    } else if (code == KeyEsc) {
        if (AppMode == ModeMenu) {
            CloseOpenMenu();
        } else if (AppMode == ModeRecord) {
            InputTable[InputRecordState] = 3;
            RecordTick();
        } else if (IsPreviewMode(AppMode)) {
            LeavePreview();
        } else if (AppMode == ModeTest) {
            InputTable[InputTestState] = 2;
            TestTick();
        }
    } else if (code == KeyM) {
        if (AppMode == ModeIdle)
            ToggleSolidKey();
    }
}

void KeyUpMessage(int code)
{
    if (code == (KeyUpBits | KeyShift) || code == (KeyUpBits | KeyShiftRight)) {
        InputTable[InputShiftHeld] = 0;
    } else if (code == (KeyUpBits | KeyCtrl) || code == (KeyUpBits | KeyCtrlRight)) {
        InputTable[InputCtrlHeld] = 0;
    } else if (code == (KeyUpBits | KeyF)) {
        InputTable[InputZoomSelected] = 0;
    } else if (code == (KeyUpBits | KeyT) && AppMode == ModeTest) {
        InputTable[InputTestState] = 2;
        solidView = solidPreference;
        ModeTick();
        InputTable[InputLeftButton] = 0;
        AppMode = ModeIdle;
        InputTable[InputTestState] = 0;
        LayoutButtonPanel();
        ResetOverlay();
        DrawButtonPanel();
        SwapFrame();
        ResetOverlay();
        DrawButtonPanel();
        SwapFrame();
    }
}
