// The preview's capture, and leaving the preview modes.
#include "window/steps/preview_capture.h"

#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/status.h"
#include "core/mesh/view_state.h"
#include "window/draw/boxes.h"
#include "window/draw/primitives.h"
#include "window/panels/preview.h"
#include "window/platform/platform.h"
#include "window/screen/screen.h"
#include "window/steps/menu_steps.h"

// The solid view with the preview border is drawn, swapped and drawn again, so both buffers hold
// it. Then each frame from startFrame to endFrame - 1 is rendered, captured, and its size added to
// the running total on the status line. Esc is polled after each frame's swap, so the frame just
// shown stays captured.
int32_t CapturePreview()
{
    solidPreference = 1;
    solidView = 1;
    AppMode = ModeIdle;
    FullRedraw();
    ResetOverlay();
    DrawPreviewBorder();
    SwapFrame();
    ResetOverlay();
    DrawPreviewBorder();
    ResetOverlay();
    AppMode = ModePreviewStopped;
    int32_t result = 0;
    const FrameRangeState& r = FrameRange;
    size_t bytes = 0;
    for (int32_t f = r.startFrame; f < r.endFrame; f++) {
        RenderPreviewFrame(f);
        if (!CaptureFrame(f)) {
            // A failure at frame f keeps frames up to f - 1: failing at frame 10 with start 1
            // keeps 1 to 9.
            NotePreviewCut(f - 1);
            ShowStatusNow("%s", PreviewStatusLine());
            SwapFrame();
            result = 2;
            break;
        }
        const PreviewFrame& p = PreviewStore[f];
        bytes += PreviewBytes(p.width, p.height);
        // The total is shown in binary megabytes: 3145728 bytes shows 3.0 MB.
        ShowStatusNow("Capturing frame %d of %d: %.1f MB   <esc> to stop", f, r.endFrame - 1,
                      (double)bytes / (1024.0 * 1024.0));
        SwapFrame();
        if (AsyncKeyDown(KeyEsc)) {
            AppMode = ModeIdle;
            menuReturnMode = ModeIdle;
            result = 1;
            break;
        }
    }
    FlushKeyEvents();
    if (result == 0) NotePreviewCaptured(r.endFrame - r.startFrame, bytes);
    // A cut capture (2) enters the preview like a full one. menuReturnMode is set too, so
    // FinishMenuCommand keeps ModePreviewStopped instead of returning to ModeIdle.
    if (result != 1) {
        AppMode = ModePreviewStopped;
        menuReturnMode = ModePreviewStopped;
    }
    return result;
}

void CreatePreview()
{
    RebuildKeyLists();
    ResetPreviewStatusLine();
    const int32_t stopped = CapturePreview();
    if (stopped == 1) {
        // A take the user stopped is not a preview: nothing of it is kept.
        ReleasePreview();
        // The status is blanked, swapped and blanked again so that neither buffer keeps the
        // capture's progress line.
        statusText[0] = 0;
        ShowStatusNow("%s", "");
        SwapFrame();
        ShowStatusNow("%s", "");
    }
}

void LeavePreview()
{
    InputTable[InputPlayBackward] = 0;
    // Only the stop lamp stays lit; the preview is released before the full redraw.
    InputTable[InputStop] = 1;
    InputTable[InputPlayForward] = 0;
    AppMode = ModeIdle;
    menuReturnMode = ModeIdle;
    ReleasePreview();
    statusText[0] = 0;
    FullRedraw();
}
