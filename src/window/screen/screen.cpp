// The whole picture: the full redraw, the panel repaint, and what lower
// layers marked stale.
#include "window/screen/screen.h"

#include <GL/gl.h>

#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/status.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/menu.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/panels/pose_panel.h"
#include "window/panels/preview.h"
#include "window/panels/surface_panel.h"
#include "window/platform/platform.h"
#include "window/view/view.h"

// The stopped preview repaints as its picture, not as the editing screen.
static void DrawStoppedPreview()
{
    int frame = FrameRange.currentFrame;
    ResetOverlay();
    DrawPhonemeStrip(frame);
    ResetOverlay();
    DrawButtonPanel();
    ResetOverlay();
    DrawPreviewBorder();
    DrawPreviewFrame(frame);
}

// The first panels of both compositions, from the menu column to the button
// panel; filledFrames chooses grey-filled layout frames or bare borders.
static void ComposeFramePanels(int filledFrames)
{
    ResetOverlay();
    DrawMenuBar();
    ResetOverlay();
    LayoutButtonPanel();
    ResetOverlay();
    DrawLayoutFrames(filledFrames);
    ResetOverlay();
    DrawPhonemeStrip(FrameRange.currentFrame);
    ResetOverlay();
    DrawBanner();
    ResetOverlay();
    DrawSurfacePanel();
    ResetOverlay();
    DrawButtonPanel();
}

// One pass of the full composition into the current buffer.
static void ComposeFullScreen()
{
    ResetOverlay();
    SetColour(210, 210, 211);
    ClearColourBuffer();
    if (AppMode != ModePreviewStopped) {
        ComposeFramePanels(1);
        ResetOverlay();
        SetupView();
        DrawViewPlain();
        ResetOverlay();
        PaintStatusLine(statusText);
        ResetOverlay();
        BuildPosePanel();
    }
    ResetOverlay();
    ThumbnailsStale = 0;
    if (AppMode == ModePreviewStopped)
        DrawStoppedPreview();
}

// The composition is drawn once and copied into the other buffer, so both
// hold the same picture and partial drawing can swap freely afterwards; a
// large head is drawn once, not once per buffer. The window is shown the
// picture once, when it is whole.
static void ComposeIntoBothBuffers(void (*compose)())
{
    PlatformHoldPresent(1);
    compose();
    SwapFrame();
    PlatformCopyFrontToBack(0, 0, ClientWidth, ClientHeight);
    PlatformHoldPresent(0);
}

void FullRedraw()
{
    ComposeIntoBothBuffers(ComposeFullScreen);
}

// One pass of the panel repaint: over the existing picture, bare frames, the
// status line before the view, the view with its full draw, no pose panel.
// While a preview exists (the preview modes) the repaint is its picture.
static void ComposePanels()
{
    const bool preview = IsPreviewMode(AppMode);
    if (!preview) {
        ComposeFramePanels(0);
        ResetOverlay();
        PaintStatusLine(statusText);
        ResetOverlay();
        SetupView();
        DrawView(1);
        RedrawChangedPoseButtons();
    }
    ResetOverlay();
    if (preview) {
        int frame = FrameRange.currentFrame;
        ResetOverlay();
        DrawPhonemeStrip(frame);
        ResetOverlay();
        DrawButtonPanel();
        PaintStatusLine(PreviewStatusLine());
        ResetOverlay();
        DrawPreviewBorder();
        DrawPreviewFrame(frame);
    }
}

void RepaintPanels()
{
    ComposeIntoBothBuffers(ComposePanels);
}

void ComposeStale()
{
    ShowStaleStatus();
}

void PaintMessage()
{
    glPushMatrix();
    FullRedraw();
    ThumbnailsStale = 0;
    glPopMatrix();
}
