// The window: creation, the fixed GL lights, resizing and the message loop,
// which is also the program's clock.
//
// [SECTION] Shell state
// [SECTION] GL state and resizing
// [SECTION] Message loop
#include "window/shell/window.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "core/base/modes.h"
#include "core/base/version.h"
#include "core/cli/command_line.h"
#include "window/draw/primitives.h"
#include "window/draw/buffers.h"
#include "window/platform/platform.h"
#include "window/screen/screen.h"
#include "window/shell/input.h"
#include "window/shell/startup.h"
#include "window/steps/commands.h"
#include "window/steps/performance.h"

// ---------------------------------------------------------------------------
// [SECTION] Shell state

static int windowOpen = 0;
static int paintPending = 0;   // a repaint request waits for an empty queue

// ---------------------------------------------------------------------------
// [SECTION] GL state and resizing

void InitGlState()
{
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);

    // Both positions are given under the identity model-view matrix, so the
    // lights stay fixed relative to the viewer whatever the camera does.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    static const GLfloat diffuse0[] = {0.7f, 0.7f, 0.7f, 0.77f};
    static const GLfloat specular0[] = {0.4f, 0.4f, 0.4f, 0.47f};
    static const GLfloat position0[] = {225, 125, 525, 0};
    static const GLfloat diffuse1[] = {0.1f, 0.1f, 0.18f, 0.1f};
    static const GLfloat specular1[] = {0.1f, 0.1f, 0.1f, 0.1f};
    static const GLfloat position1[] = {-550, 5, -105, 0};
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse0);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular0);
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse1);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular1);
    glLightfv(GL_LIGHT1, GL_POSITION, position1);
    glPopMatrix();

    // The front material, list 2 (a fixed number): LightingOn calls it.
    static const GLfloat ambient[] = {0.1f, 0.1f, 0.1f, 0};
    static const GLfloat diffuse[] = {0.55f, 0.55f, 0.55f, 0};
    static const GLfloat specular[] = {0.1f, 0.1f, 0.1f, 0};
    glNewList(2, GL_COMPILE);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMateriali(GL_FRONT, GL_SHININESS, 0);
    glEndList();
}

void OnResize(int width, int height)
{
    if (height == 0)
        height = 1;   // a minimised window reports height 0
    if (width < 1)
        width = 1;
    ClientWidth = width;
    ClientHeight = height;
    ThumbnailsStale = 1;
    PlatformResizeBuffers(width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60.0, (float)width / (float)height, 1.0, 500.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -400);
}

// ---------------------------------------------------------------------------
// [SECTION] Message loop

void FirstWindowSize(int screenWidth, int screenHeight, int* width, int* height)
{
    double w = screenWidth * 0.85, h = screenHeight * 0.85;
    const double overlayWidth = OverlayWidth, overlayHeight = OverlayHeight;
    if (w * overlayHeight > h * overlayWidth)
        w = h * overlayWidth / overlayHeight;
    else
        h = w * overlayHeight / overlayWidth;
    *width = std::max(800, (int)w);
    *height = std::max(600, (int)h);
}

bool OpenWindow(int width, int height)
{
    if (windowOpen)
        return true;
    if (width <= 0 || height <= 0) {
        int screenWidth = 0, screenHeight = 0;
        if (!PlatformScreenSize(&screenWidth, &screenHeight))
            screenWidth = screenHeight = 0;
        FirstWindowSize(screenWidth, screenHeight, &width, &height);
    }
    if (!PlatformOpenWindow(TavrinTitle, width, height))
        return false;
    windowOpen = 1;
    // Window creation: the fixed GL objects, then the start-up of every part.
    InitGlState();
    StartUp();
    glFlush();
    // The first size and the first paint.
    int w, h;
    PlatformClientSize(&w, &h);
    OnResize(w, h);
    paintPending = 1;
    return true;
}

// The pointer is not captured: a drag that leaves the window keeps its last
// position inside instead of reporting coordinates beyond the client area.
static int ClampToClient(int v, int size)
{
    if (v < 0)
        return 0;
    if (v >= size)
        return size - 1;
    return v;
}

static void DispatchEvent(const PlatformEvent& e)
{
    switch (e.kind) {
    case EventResize:
        OnResize(e.x, e.y);
        paintPending = 1;   // a size change repaints the whole window
        break;
    case EventExpose:
        PlatformPresent();
        paintPending = 1;
        break;
    case EventMouseMove:
        MouseMoveMessage(ClampToClient(e.x, ClientWidth), ClampToClient(e.y, ClientHeight));
        break;
    case EventLeftDown: LeftButtonMessage(1); break;
    case EventLeftUp: LeftButtonMessage(0); break;
    case EventRightDown: RightButtonMessage(1); break;
    case EventRightUp: RightButtonMessage(0); break;
    case EventWheel: WheelMessage(e.y); break;
    case EventDrop: OpenDroppedFile(PlatformDroppedFile()); break;
    case EventKeyDown: KeyDownMessage(e.code); break;
    case EventKeyUp: KeyUpMessage(e.code); break;
    default: break;   // the timer and everything else only drive the steps below
    }
}

// What the loop runs for every message before it is dispatched.
static void BeforeDispatch()
{
    if (AppMode == ModeRecord)
        RecordTick();
    if (AppMode == ModePlayForward || AppMode == ModePlayBackward)
        ModeTick();
    if (IsPreviewMode(AppMode))
        ModeTick();
}

PumpResult PumpOneEvent(bool wait)
{
    PlatformEvent e;
    bool got = PlatformPollEvent(&e);
    if (!got && paintPending) {
        paintPending = 0;
        BeforeDispatch();
        PaintMessage();
        ComposeStale();
        return PumpHandled;
    }
    if (!got) {
        if (!wait)
            return PumpEmpty;
        PlatformWaitEvent(&e);
    }
    if (e.kind == EventQuit)
        return PumpQuit;
    if (e.kind == EventCloseRequest) {
        if (MayQuit())
            return PumpQuit;
        ComposeStale();
        return PumpHandled;
    }
    BeforeDispatch();
    DispatchEvent(e);
    ComposeStale();
    return PumpHandled;
}

void CloseWindow()
{
    if (!windowOpen)
        return;
    KillFrameTimer();
    PlatformCloseWindow();
    drawState.glyphsBuilt = 0;   // the glyph lists went with the context
    windowOpen = 0;
    paintPending = 0;
}

int RunWindow(int argc, char** argv)
{
    // A window that cannot be opened is an error for whoever started us.
    if (!OpenWindow())
        return 1;
    if (argc == 2 && !strcmp(argv[1], "--demo"))
        LoadDemoAtStart();
    else if (argc == 2 && IsSceneArgument(argv[1]))
        OpenSceneFile(argv[1]);
    while (PumpOneEvent(true) != PumpQuit) {
    }
    CloseWindow();
    return 0;
}
