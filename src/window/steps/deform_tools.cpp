// Circle selection and the deformation brushes, run by the mode tick, and
// the EDIT menu's items. The steps enter and leave their modes the way the
// mode machine expects; every step that changes the head draws it at once.
#include "window/steps/deform_tools.h"

#include <cmath>
#include <cstdio>

#include "core/base/modes.h"
#include "core/base/status.h"
#include "core/mesh/mesh_store.h"
#include "core/sculpt/sculpt.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/screen/screen.h"
#include "window/view/view.h"

// The drag of one stroke: the press point and the last vector applied.
static int32_t pressX, pressY;
static int32_t dragX, dragY;

void BeginCircleSelect()
{
    // A stroke cut short by the other button keeps what it did.
    EndStroke();
    ShowStaleStatus();
    SelectCentre[0] = (float)InputQuery(InputMouseX);
    SelectCentre[1] = (float)InputQuery(InputMouseY);
    SelectRadius = 0;
    AppMode = ModeSelectCircle;
}

static const char* ToolName()
{
    return ToolInflate ? "Inflate" : ToolToNeutral ? "To Neutral" : ToolSharpenSmooth ? "sharpen/smooth" : "Translate";
}

void CircleSelectStep()
{
    if (InputQuery(InputBothButtons) == 1) {
        const float x = (float)InputQuery(InputMouseX) - SelectCentre[0];
        const float y = (float)InputQuery(InputMouseY) - SelectCentre[1];
        const float radius = std::sqrt(x * x + y * y);
        visibleOnlyEval = 1;
        if (radius != SelectRadius) {
            SelectRadius = radius;
            SetupView();
            DrawView();
        }
        return;
    }
    ApplySelection();
    visibleOnlyEval = 0;
    AppMode = ModeIdle;
    solidView = 1;
    SetupView();
    DrawView();
    int32_t selected = 0;
    for (int32_t i = 0; i < vertexCount; i++) selected += selectionWeight[i] > 0;
    if (vertexCount == 0)
        return;
    if (selected)
        ShowStatusNow("Selected %d of %d points: a right drag applies the %s tool", selected, vertexCount, ToolName());
    else
        ShowStatusNow("Nothing selected: draw the circle over the head with both buttons");
}

void BeginDeform()
{
    pressX = InputQuery(InputMouseX);
    pressY = InputQuery(InputMouseY);
    dragX = dragY = 0;
    solidView = solidPreference;
    AppMode = ModeDeform;
    BeginStroke();
    ShowStaleStatus();
}

void DeformStep()
{
    const int32_t button = InputQuery(InputRightButton);
    if (button == 1) {
        dragX = InputQuery(InputMouseX) - pressX;
        dragY = InputQuery(InputMouseY) - pressY;
        ApplyTool(dragX, dragY);
        SetupView();
        DrawView();
    } else if (button == 2) {
        visibleOnlyEval = 0;
        AppMode = ModeIdle;
        // The release applies the shape last shown, not the release point.
        ApplyTool(dragX, dragY);
        solidView = solidPreference;
        EndStroke();
        ShowStaleStatus();
        SetupView();
        DrawView();
        InputTable[InputRightButton] = 0;
    }
}

// ---------------------------------------------------------------------------
// EDIT items

// What the commands and the edit history say is shown at once.
void EditNeutralItemCommand()
{
    EditNeutral();
    const bool said = statusStale;
    ShowStaleStatus();
    if (!said && vertexCount > 0) ShowStatusNow("The head shows the neutral: brush it, then Replace Neutral");
}

void ReplaceNeutralItemCommand()
{
    ReplaceNeutral();
    const bool said = statusStale;
    ShowStaleStatus();
    if (!said && vertexCount > 0) ShowStatusNow("The shown head is the neutral now");
}

// Every pose moves: their buttons show them as they are now.
void StabilizePosesItemCommand()
{
    const int ran = StabilizePoses();
    ShowStaleStatus();
    if (ran) {
        ThumbnailsStale = 1;
        FullRedraw();
    }
}

void DeformPosesItemCommand()
{
    DeformPoses();
    char said[StatusTextSize] = "";
    if (statusStale) snprintf(said, sizeof said, "%s", statusText);
    ShowStaleStatus();
    ThumbnailsStale = 1;
    FullRedraw();
    if (said[0])
        ShowStatusNow("%s", said);
    else if (vertexCount > 0)
        ShowStatusNow("Deform Poses: the edit of the neutral is in every pose now");
}

void UndoItemCommand()
{
    const int posesRestored = UndoEdit();
    ShowStaleStatus();
    if (posesRestored) {
        ThumbnailsStale = 1;
        FullRedraw();
    }
}

void RedoItemCommand()
{
    if (RedoEdit()) {
        ThumbnailsStale = 1;
        FullRedraw();
    }
}
