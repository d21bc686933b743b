// The strip's gestures and the timeline's keys. The key arithmetic is in
// anim/timeline.cpp and the history in sculpt/edit_history.cpp; here are the
// modes, the mouse, and what is shown after each change.
#include "window/steps/timeline_edit.h"

#include <algorithm>
#include <cmath>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim/timeline.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "window/screen/screen.h"
#include "core/base/status.h"
#include "core/mesh/mesh_store.h"
#include "core/sculpt/edit_commands.h"
#include "core/sculpt/edit_history.h"
#include "core/time/sound.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/platform/platform.h"
#include "window/steps/deform_tools.h"
#include "window/steps/sound_track.h"
#include "window/view/view.h"

// The press of the running gesture.
static struct {
    int32_t keyFrame;      // the key pressed (ModeKeyDrag)
    int32_t offset;        // frames from that key to the mouse at the press
    int32_t spanFrom;      // where the span began (ModeKeySpan)
    KeySelection before;   // the picks before the span
} gesture;

// ---------------------------------------------------------------------------
// What is shown

// Copies an overlay rectangle of the front buffer into the back one.
static void CopyToBack(int x0, int y0, int x1, int y1)
{
    const int px = OverlayToPixelX(x0), py = OverlayToPixelY(y0);
    PlatformCopyFrontToBack(px, py, OverlayToPixelX(x1) - px + 2, OverlayToPixelY(y1) - py + 2);
}

// The strip, the button panel and the head of the current frame (already
// evaluated), drawn once into the back buffer, which the view's draw brings
// to the front; the other buffer is given the same strip and panel as pixels.
static void ShowStripPanelAndHead()
{
    LayoutButtonPanel();
    DrawToBack();
    DrawPhonemeStrip(FrameRange.currentFrame);
    ResetOverlay();
    DrawButtonPanel();
    SetupView();
    DrawView();
    CopyToBack(0, StripY0, StripX1, StripY1);
    CopyToBack(ButtonPanel.x, ButtonPanel.y, ButtonPanel.x + ButtonPanel.width, ButtonPanel.y + ButtonPanel.height);
}

// Frames shown by the strip stay within the range, as the number box keeps them.
static int32_t FrameInRange(int32_t frame)
{
    return std::clamp(frame, FrameRange.startFrame, FrameRange.endFrame);
}

void GoToFrame(int32_t frame)
{
    FrameRange.currentFrame = ShownFrame(FrameInRange(frame));
    StopSound();
    PlaySoundSnippet(FrameRange.currentFrame);
    EvaluateFrame(FrameRange.currentFrame);
    ShowStripPanelAndHead();
}

// After a change of the keys: the key lists, the frame, and the strip.
static void ShowKeysChanged()
{
    FrameRange.currentFrame = ShownFrame(FrameInRange(FrameRange.currentFrame));
    RebuildKeyLists();
    ShowStripPanelAndHead();
}

// ---------------------------------------------------------------------------
// Where the mouse is

// The mouse reports x over 1304 units where the window draws 1296 (a point
// is reported up to 8 units right of where it is drawn); the strip picks
// frames by where they are drawn, which zoomed out is a frame or more a unit.
static double DrawnX(int mouseX)
{
    return mouseX * (double)OverlayWidth / 1304.0;
}

static int TrackAtY(int y)
{
    if (y > StripY0 && y <= StripRowSplit) return 1;
    if (y > StripRowSplit && y < StripY1) return 2;
    return 0;
}

static bool InFrames(int x, int y)
{
    return x > 43 && x < StripX1 && TrackAtY(y) != 0;
}

int MouseOverStrip()
{
    return InFrames(InputTable[InputMouseX], InputTable[InputMouseY]);
}

// The key of track nearest x within its cell (or six units, where cells are
// narrower); 0 when none is that close.
static int32_t KeyNear(int track, double x)
{
    const double reach = std::max(StripView.pitch / 2, 6.0);
    const int32_t at = StripFrameAt(x);
    const int32_t span = (int32_t)std::ceil(reach / StripView.pitch);
    int32_t best = 0;
    double bestDistance = reach + 1;
    for (int32_t f = std::max(1, at - span); f <= std::min<int32_t>(LastKeyFrame, at + span); f++) {
        if (PhonemeTrack[track - 1][f] < 0) continue;
        const double d = std::fabs(StripFrameX(f) - x);
        if (d <= reach && d < bestDistance) best = f, bestDistance = d;
    }
    return best;
}

// ---------------------------------------------------------------------------
// The gestures

void StripPress()
{
    if (InputQuery(InputLeftButton) != 1)
        return;
    SampleMouse();
    const double x = DrawnX(sampledMouseX);
    const int y = sampledMouseY;
    if (!InFrames(sampledMouseX, y))
        return;
    // The press stays in its slot: the drag runs while it is held.
    const int track = TrackAtY(y);
    const bool shift = InputTable[InputShiftHeld] != 0;
    const int32_t key = KeyNear(track, x);
    HoldStripFrames(1);
    if (key) {
        if (!shift && !KeyIsSelected(track, key)) ClearKeySelection();
        SelectKey(track, key);
        if (ActiveTrack != track) {
            ActiveTrack = track;
            ShowStatusNow("keying track %d", track);
        }
        gesture.keyFrame = key;
        gesture.offset = StripFrameAt(x) - key;
        OpenKeyStep("key move");
        BeginKeyDrag(track, key);
        AppMode = ModeKeyDrag;
        GoToFrame(key);
        return;
    }
    if (shift) {
        gesture.spanFrom = StripFrameAt(x);
        gesture.before = Selection;
        AppMode = ModeKeySpan;
        return;
    }
    ClearKeySelection();
    AppMode = ModeWaitRelease;
    HoldStripFrames(0);
    GoToFrame(StripFrameAt(x));
}

static void FinishGesture()
{
    HoldStripFrames(0);
    InputTable[InputLeftButton] = 0;
    AppMode = ModeIdle;
}

void StripDragStep()
{
    const int32_t button = InputQuery(InputLeftButton);
    SampleMouse();
    if (AppMode == ModeKeyDrag) {
        // The key follows the mouse; the head shows the frame under it.
        const int32_t to = std::clamp(StripFrameAt(DrawnX(sampledMouseX)) - gesture.offset, 1, (int32_t)LastKeyFrame);
        const int32_t before = Drag.shift;
        const int32_t shift = DragKeysTo(to);
        const bool moved = shift != before || FrameRange.currentFrame != FrameInRange(to);
        FrameRange.currentFrame = to;
        if (button != 1) {
            EndKeyDrag();
            FinishGesture();
            visibleOnlyEval = 0;
            ShowKeysChanged();
            CloseKeyStep();
        } else if (moved) {
            // The syllable under the key is heard as it moves, as the scrub
            // does; the head is worked out where the view draws it.
            StopSound();
            PlaySoundSnippet(FrameInRange(to));
            visibleOnlyEval = 1;
            ShowKeysChanged();
        }
        return;
    }
    if (AppMode == ModeKeySpan) {
        const int32_t to = StripFrameAt(DrawnX(sampledMouseX));
        Selection = gesture.before;
        SelectKeysBetween(ActiveTrack, gesture.spanFrom, to);
        if (button != 1) FinishGesture();
        DrawStripBothBuffers();
    }
}

void CancelStripDrag()
{
    if (AppMode == ModeKeyDrag) {
        CancelKeyDrag();
        visibleOnlyEval = 0;
        CloseKeyStep();
        FrameRange.currentFrame = gesture.keyFrame;
    } else if (AppMode == ModeKeySpan) {
        Selection = gesture.before;
    } else {
        return;
    }
    HoldStripFrames(0);
    // The button is still down: its release ends nothing more.
    AppMode = ModeWaitRelease;
    ShowKeysChanged();
}

// ---------------------------------------------------------------------------
// Zoom

void StripWheel(int steps)
{
    if (AppMode != ModeIdle && AppMode != ModePlayForward && AppMode != ModePlayBackward)
        return;
    ZoomStrip(steps, (int)DrawnX(InputTable[InputMouseX]));
    DrawStripBothBuffers();
}

void WholeRangeKey()
{
    ToggleWholeRange();
    DrawStripBothBuffers();
}

// ---------------------------------------------------------------------------
// Keys

void DeleteKeysKey()
{
    OpenKeyStep("delete");
    int32_t deleted = 0;
    const bool picked = Selection.count > 0;
    if (picked) {
        deleted = DeleteSelectedKeys();
    } else {
        int32_t& key = PhonemeTrack[ActiveTrack - 1][FrameRange.currentFrame];
        deleted = key != NoKey;
        key = NoKey;
    }
    RebuildKeyLists();
    CloseKeyStep();
    if (deleted == 1 && !picked)
        SetStatus("Deleted the key at frame %d on track %d", (int)FrameRange.currentFrame, (int)ActiveTrack);
    else if (deleted > 0)
        SetStatus("Deleted %d keys on track %d", (int)deleted, (int)ActiveTrack);
    RepaintPanels();
}

void CopyKeysKey()
{
    const int32_t n = CopySelectedKeys();
    if (n == 0) ShowStatusNow("No keys picked to copy: click a key, Shift-click or Shift-drag for more");
    else ShowStatusNow("%d key%s copied", (int)n, n == 1 ? "" : "s");
}

void PasteKeysKey()
{
    if (Clipboard.keys.empty()) {
        ShowStatusNow("Nothing to paste: copy keys with Ctrl+C first");
        return;
    }
    OpenKeyStep("paste");
    const int32_t n = PasteKeys(ActiveTrack, FrameRange.currentFrame);
    RebuildKeyLists();
    CloseKeyStep();
    const int32_t lost = (int32_t)Clipboard.keys.size() - n;
    if (lost > 0)
        ShowStatusNow("%d key%s pasted on track %d; %d would fall past frame %d", (int)n, n == 1 ? "" : "s",
                      (int)ActiveTrack, (int)lost, LastKeyFrame);
    else
        ShowStatusNow("%d key%s pasted on track %d at frame %d", (int)n, n == 1 ? "" : "s", (int)ActiveTrack,
                      (int)FrameRange.currentFrame);
    ShowKeysChanged();
}

static void GoToKey(int32_t frame, const char* none)
{
    if (frame == 0) {
        ShowStatusNow(none, (int)ActiveTrack);
        return;
    }
    GoToFrame(frame);
}

void PreviousKeyKey()
{
    GoToKey(PreviousKeyFrame(ActiveTrack, FrameRange.currentFrame), "No key before this frame on track %d");
}

void NextKeyKey()
{
    GoToKey(NextKeyFrame(ActiveTrack, FrameRange.currentFrame), "No key after this frame on track %d");
}

void StartFrameKey() { GoToFrame(FrameRange.startFrame); }
void EndFrameKey() { GoToFrame(FrameRange.endFrame); }

void UndoKey()
{
    UndoItemCommand();
    RepaintPanels();
}

void RedoKey()
{
    RedoItemCommand();
    RepaintPanels();
}
