// The pose panel and the group selector. A press that reaches the click step
// waits there for its release, so the mode machine never sticks.
//
// A thumbnail is rendered into the back buffer, read back into the pixel
// cache and from then on copied into both buffers. It is rendered again while
// ThumbnailsStale is set (start-up, resize, refresh poses, a new pose set),
// for a click's feedback, and when its pose has been written since (the
// pose-bank slot's version has moved): so an edit shows without a refresh.
#include "window/panels/pose_panel.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "core/mesh/mesh_store.h"
#include "core/sculpt/edit_history.h"
#include "window/view/view.h"

// Program: laid out by every full redraw.
PanelButton GroupButtons[ChannelCount];
int32_t PoseButtonState[PoseTableSize][2];

// The pose-bank version each cached thumbnail was rendered from; follows the
// cache, which start-up empties.
static uint32_t renderedVersion[ThumbnailSlots];

void ResetPosePanel()
{
    memset(GroupButtons, 0, sizeof GroupButtons);
    memset(PoseButtonState, 0, sizeof PoseButtonState);
    memset(renderedVersion, 0, sizeof renderedVersion);
    for (PanelButton& b : PoseTable) b.x0 = b.y0 = b.x1 = b.y1 = 0;
}

// The normals of a thumbnail's pose, kept apart from the view's: playback
// draws with the normals of the view's last draw.
static StoreArray<Vec3f> thumbnailNormals;

enum { PanelClickX0 = 759, PanelClickY0 = 250, PanelClickX1 = 1273, PanelClickY1 = 957 };

// ---------------------------------------------------------------------------
// Layout

static void PlaceButton(PanelButton& b, float x, float y, float w, float h)
{
    b.x0 = x;
    b.y0 = y;
    b.x1 = x + w;
    b.y1 = y + h;
}

// Each group block holds its poses in the pad corners of their links:
// 4c+1 upper right, 4c+2 upper left, 4c+3 lower right, 4c+4 lower left.
static void LayoutPosePanel()
{
    for (int c = 0; c < ChannelCount; c++) {
        const float bx = 780.0f + 160.0f * (c / 4), by = 260.0f + 175.0f * (c % 4);
        PlaceButton(PoseTable[4 * c + 1], bx + 75, by + 75, 75, 75);
        PlaceButton(PoseTable[4 * c + 2], bx, by + 75, 75, 75);
        PlaceButton(PoseTable[4 * c + 3], bx + 75, by, 75, 75);
        PlaceButton(PoseTable[4 * c + 4], bx, by, 75, 75);
        PanelButton& bar = GroupButtons[c];
        PlaceButton(bar, bx, by + 150, 150, 18);
        DrawRaisedBox({bar.x0, bar.y0, 0}, {bar.x1, bar.y1, 0});
    }
    for (int p = FirstPhonemePose; p <= LastPose; p++) {
        const int column = p < 42 ? 0 : 1;
        const int row = p - (column ? 42 : 33);
        PlaceButton(PoseTable[p], column ? 1194.0f : 1118.0f, 270.0f + 75.0f * row, 75, 75);
    }
}

static bool PanelLaidOut()
{
    return PoseTable[LastPose].x1 > 0;
}

// ---------------------------------------------------------------------------
// Group bars

void DrawGroupBars()
{
    ResetOverlay();
    for (int c = 0; c < ChannelCount; c++)
        snprintf(GroupButtons[c].label, sizeof GroupButtons[c].label,
                 PerformanceChannels[c].enabled ? "%s *" : "%s", GroupNames[c]);
    const int group = CurrentGroup();
    if (group >= 1 && group <= ChannelCount)
        GroupButtons[group - 1].flag = 1;
    for (int c = 0; c < ChannelCount; c++) {
        const PanelButton& bar = GroupButtons[c];
        const Vec3f p0 = {bar.x0, bar.y0, 0}, p1 = {bar.x1, bar.y1 + 6, 0};
        const int tx = (int)bar.x0 + 10, ty = (int)bar.y0 + 7;
        if (bar.flag == 0) {
            DrawRaisedBox(p0, p1);
            SetColour(50, 50, 55);
            SetTextPosition(tx, ty);
            DrawText(bar.label);
        } else {
            // The selected bar's name twice, a unit apart: bold.
            DrawSunkenBox(p0, p1);
            SetColour(0, 0, 155);
            SetTextPosition(tx, ty);
            DrawText(bar.label);
            SetTextPosition(tx + 1, ty);
            DrawText(bar.label);
        }
    }
    ResetOverlay();
}

void DrawGroupBarsBothBuffers()
{
    DrawGroupBars();
    SwapFrame();
    DrawGroupBars();
    SwapFrame();
}

void GroupBarClick()
{
    if (InputQuery(InputLeftButton) != 1)
        return;
    SampleMouse();
    for (int c = 0; c < ChannelCount; c++) {
        const PanelButton& bar = GroupButtons[c];
        if (!MouseInRect((float)(int)bar.x0, (float)(int)bar.y0, (float)(int)bar.x1, (float)(int)bar.y1))
            continue;
        SelectedPose = 4 * c + 1;
        for (PanelButton& b : GroupButtons) b.flag = 0;
        GroupButtons[c].flag = 1;
        CurrentChannel = c;
        DrawGroupBarsBothBuffers();
        InputTable[InputLeftButton] = 0;
        return;
    }
}

// ---------------------------------------------------------------------------
// Pose buttons

static bool ThumbnailOutdated(int p)
{
    return !ThumbnailCache[p].pixels || renderedVersion[p] != poseVersion[p];
}

static void DrawPoseNumber(int p, int x0, int y0)
{
    char number[16];
    snprintf(number, sizeof number, "%04d", p);
    SetColour(0, 0, 0);
    SetTextPosition(x0 + 4, y0 + 3);
    DrawTextOutlined(number, 255, 255, 55);
}

// Pose p drawn into its picture area of the back buffer and read into the cache.
static void RenderThumbnail(int p, int x0, int y0, int x1)
{
    DrawToBack();
    SetViewRegion(x0 + 1, x1 - 1, y0 + 1, y0 + 74);
    SetOrthoProjection(-1, 1, -1, 1, -100, 100);
    solidView = 1;
    visibleOnlyEval = 0;
    SetColour(210, 210, 211);
    ClearColourBuffer();
    if (vertexCount > 0) {
        const size_t bytes = sizeof(Vec3f) * (size_t)vertexCount;
        memcpy(thumbnailSave.data(), DisplaySlot(), bytes);
        memcpy(DisplaySlot(), PoseSlot(p), bytes);
        thumbnailNormals.resize(vertexNormals.size());
        vertexNormals.swap(thumbnailNormals);
        DrawMeshPicture();
        vertexNormals.swap(thumbnailNormals);
        memcpy(DisplaySlot(), thumbnailSave.data(), bytes);
    }
    ResetOverlay();
    DrawPoseNumber(p, x0, y0);
    CaptureThumbnail(p);
    renderedVersion[p] = poseVersion[p];
}

// What is drawn over the picture: the load and store buttons, and the name
// of a phoneme pose.
static void DrawButtonTop(int p)
{
    const PanelButton& b = PoseTable[p];
    const float split = (b.x0 + b.x1) / 2 - 5;
    const Vec3f load0 = {b.x0 + 5, b.y1 - 20, 0}, load1 = {split, b.y1 - 4, 0};
    const Vec3f store0 = {split + 10, b.y1 - 20, 0}, store1 = {b.x1 - 5, b.y1 - 4, 0};
    if (PoseButtonState[p][LoadPressed])
        DrawSunkenBox(load0, load1);
    else
        DrawRaisedBox(load0, load1);
    if (PoseButtonState[p][StorePressed])
        DrawSunkenBox(store0, store1);
    else
        DrawRaisedBox(store0, store1);
    if (p > LastPerformancePose) {
        // Over the picture, whatever it shows: cyan in a black outline.
        SetColour(0, 0, 0);
        SetTextPosition((int)b.x0 + 4, (int)b.y1 - 29);
        DrawTextOutlined(PoseLabel(p), 0, 255, 255);
    }
}

void DrawPoseButton(int p, int fresh, BufferTarget target)
{
    if (p < 1 || p > LastPose)
        return;
    const PanelButton& b = PoseTable[p];
    if (fresh || ThumbnailsStale || ThumbnailOutdated(p))
        RenderThumbnail(p, (int)b.x0, (int)b.y0, (int)b.x1);
    RestoreThumbnail(p, target);
    ResetOverlay();
    if (target == IntoBothBuffers) {
        DrawToFront();
        DrawButtonTop(p);
        DrawToBack();
    }
    DrawButtonTop(p);
}

void BuildPosePanel()
{
    ResetOverlay();
    LayoutPosePanel();
    DrawGroupBars();
    for (int p = 1; p <= LastPose; p++)
        DrawPoseButton(p, 0, IntoBackBuffer);
    ResetOverlay();
    LayoutPosePanel();
    DrawGroupBars();
    ThumbnailsStale = 0;
    solidView = 1;
    solidPreference = 1;
}

void RedrawChangedPoseButtons()
{
    if (!PanelLaidOut())
        return;
    for (int p = 1; p <= LastPose; p++)
        if (ThumbnailOutdated(p))
            DrawPoseButton(p, 0, IntoBackBuffer);
    ResetOverlay();
}

void CaptureThumbnail(int p)
{
    if (p < 1 || p > LastPose)
        return;
    const PanelButton& b = PoseTable[p];
    CaptureThumbnailRect(p, b.x0, b.y0, b.x1, b.y1);
}

// ---------------------------------------------------------------------------
// Clicks

static void KeyPose(int p)
{
    OpenKeyStep("key");
    PhonemeTrack[ActiveTrack - 1][FrameRange.currentFrame] = p;
    RebuildKeyLists();
    CloseKeyStep();
    // The head of the frame at once; the view's draw leaves it in both buffers.
    SetupView();
    DrawView();
    DrawStripBothBuffers();
    ShowStatusNow("Keyed %s at frame %d on track %d", PoseLabel(p), FrameRange.currentFrame, (int)ActiveTrack);
}

static void LoadPose(int p)
{
    PoseButtonState[p][LoadPressed] = 1;
    PoseButtonState[p][StorePressed] = 0;
    FetchPose(p);
    DrawPoseButton(p, 1, IntoBothBuffers);
    SetupView();
    DrawView();
    PoseButtonState[p][LoadPressed] = 0;
    DrawPoseButton(p, 1, IntoBothBuffers);
}

static void StorePoseButton(int p)
{
    PoseButtonState[p][LoadPressed] = 0;
    PoseButtonState[p][StorePressed] = 1;
    DrawPoseButton(p, 1, IntoBothBuffers);
    PoseButtonState[p][StorePressed] = 0;
    StorePose(p);
    DrawPoseButton(p, 1, IntoBothBuffers);
}

void PosePanelClick()
{
    SampleMouse();
    if (PanelLaidOut() && MouseInRect(PanelClickX0, PanelClickY0, PanelClickX1, PanelClickY1)) {
        for (int p = 1; p <= LastPose; p++) {
            const PanelButton& b = PoseTable[p];
            if (!MouseInRect(b.x0, b.y0, b.x1, b.y1))
                continue;
            // The picture, the top strip with the two small buttons, and a
            // dead band between them; exactly on the split is neither button.
            if (sampledMouseY < b.y1 - 20)
                KeyPose(p);
            else if (sampledMouseY > b.y1 - 15 && sampledMouseX < b.x0 + 37)
                LoadPose(p);
            else if (sampledMouseY > b.y1 - 15 && sampledMouseX > b.x0 + 37)
                StorePoseButton(p);
            break;
        }
    }
    ResetOverlay();
}
