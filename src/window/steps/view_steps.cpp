// The view's steps: the rotation drag the mode tick runs, the drawing style
// and the zoom commands of the VIEW menu and the keys.
#include "window/steps/view_steps.h"

#include <cmath>

#include "core/base/modes.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "window/draw/boxes.h"
#include "window/view/view.h"

// ---------------------------------------------------------------------------
// Rotation drag

static int32_t dragX0, dragY0;
static float dragYaw0, dragPitch0;

void RotationPress()
{
    if (AppMode != ModeIdle || InputQuery(InputLeftButton) != 1)
        return;
    SampleMouse();
    if (!MouseInRect(ViewX0, 250, ViewX1, ViewY1))
        return;
    solidView = 0;
    SetupView();
    dragX0 = sampledMouseX;
    dragY0 = sampledMouseY;
    dragYaw0 = (float)(int)viewYaw;
    dragPitch0 = (float)(int)viewPitch;
    AppMode = ModeRotateView;
}

void RotationDrag()
{
    if (AppMode != ModeRotateView || InputQuery(InputLeftButton) != 1)
        return;
    SampleMouse();
    viewYaw = (float)((sampledMouseX - dragX0) * 0.4 + dragYaw0);
    viewPitch = (float)(dragPitch0 - (sampledMouseY - dragY0) * 0.4);
    SetupView();
    visibleOnlyEval = 1;
    solidView = 0;
    DrawView();
}

void RotationRelease()
{
    if (AppMode != ModeRotateView || InputQuery(InputLeftButton) != 2)
        return;
    visibleOnlyEval = 0;
    solidView = solidPreference;
    SetupView();
    AppMode = ModeIdle;
    DrawView();
    InputTable[InputLeftButton] = 0;
}

// ---------------------------------------------------------------------------
// Drawing style and zoom commands

void ToggleSolidCommand()
{
    solidPreference = solidView == 1 ? 0 : 1;
    solidView = solidPreference;
}

void ToggleSolidKey()
{
    solidPreference = solidPreference == 1 ? 0 : 1;
    solidView = solidPreference;
    SetupView();
    DrawView();
}

// Two draws with the view's own swap, so both buffers show the new framing.
static void DrawViewTwice()
{
    for (int i = 0; i < 2; i++) {
        SetupView();
        DrawView();
    }
}

void ZoomExtentsCommand()
{
    InputTable[InputZoomSelected] = 0;
    ZoomToFit(0);
    DrawViewTwice();
}

void ZoomSelectKey()
{
    InputTable[InputZoomSelected] = 1;
    ZoomToFit(1);
    InputTable[InputZoomSelected] = 0;
    DrawViewTwice();
}

void ZoomSelectCommand() { ZoomSelectKey(); }

static void TurnView(float yaw)
{
    viewYaw = yaw;
    viewPitch = 0;
    viewRoll = 0;
    DrawViewTwice();
}

// Yaw 180 is the head as a model file has it, facing the viewer.
void FrontViewKey() { TurnView(180); }
void SideViewKey() { TurnView(90); }

bool WheelZoomStep(int notches)
{
    SampleMouse();
    if (!MouseInRect(ViewX0, ViewY0, ViewX1, ViewY1))
        return false;
    float scale = viewScale * std::pow(1.15f, (float)notches);
    // Neither so small nor so large that the head is lost or the numbers overflow.
    if (scale < 1e-6f) scale = 1e-6f;
    if (scale > 1e6f) scale = 1e6f;
    viewScale = scale;
    DrawViewTwice();
    return true;
}
