// The platform layer over SDL2: the window and its GL context, the two
// offscreen screen buffers, the event queue, the frame timer and the
// asynchronous key state. Text glyphs are in glyphs.cpp.
//
// [SECTION] Window and context
// [SECTION] Screen buffers
// [SECTION] Keyboard codes
// [SECTION] Events
// [SECTION] Frame timer
// [SECTION] Asynchronous key state
#include "window/platform/platform.h"
#include "window/platform/sound.h"

#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------------------
// [SECTION] Window and context

static SDL_Window* mainWindow = nullptr;
static SDL_GLContext glContext = nullptr;

// Framebuffer objects are GL 3.0; under a compatibility context their entry
// points are fetched at run time.
static PFNGLGENFRAMEBUFFERSPROC glGenFramebuffersP;
static PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffersP;
static PFNGLBINDFRAMEBUFFERPROC glBindFramebufferP;
static PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbufferP;
static PFNGLCHECKFRAMEBUFFERSTATUSPROC glCheckFramebufferStatusP;
static PFNGLGENRENDERBUFFERSPROC glGenRenderbuffersP;
static PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffersP;
static PFNGLBINDRENDERBUFFERPROC glBindRenderbufferP;
static PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorageP;
static PFNGLBLITFRAMEBUFFERPROC glBlitFramebufferP;

static bool LoadFramebufferFunctions()
{
    glGenFramebuffersP = (PFNGLGENFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glGenFramebuffers");
    glDeleteFramebuffersP = (PFNGLDELETEFRAMEBUFFERSPROC)SDL_GL_GetProcAddress("glDeleteFramebuffers");
    glBindFramebufferP = (PFNGLBINDFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBindFramebuffer");
    glFramebufferRenderbufferP =
        (PFNGLFRAMEBUFFERRENDERBUFFERPROC)SDL_GL_GetProcAddress("glFramebufferRenderbuffer");
    glCheckFramebufferStatusP =
        (PFNGLCHECKFRAMEBUFFERSTATUSPROC)SDL_GL_GetProcAddress("glCheckFramebufferStatus");
    glGenRenderbuffersP = (PFNGLGENRENDERBUFFERSPROC)SDL_GL_GetProcAddress("glGenRenderbuffers");
    glDeleteRenderbuffersP = (PFNGLDELETERENDERBUFFERSPROC)SDL_GL_GetProcAddress("glDeleteRenderbuffers");
    glBindRenderbufferP = (PFNGLBINDRENDERBUFFERPROC)SDL_GL_GetProcAddress("glBindRenderbuffer");
    glRenderbufferStorageP = (PFNGLRENDERBUFFERSTORAGEPROC)SDL_GL_GetProcAddress("glRenderbufferStorage");
    glBlitFramebufferP = (PFNGLBLITFRAMEBUFFERPROC)SDL_GL_GetProcAddress("glBlitFramebuffer");
    return glGenFramebuffersP && glDeleteFramebuffersP && glBindFramebufferP && glFramebufferRenderbufferP &&
           glCheckFramebufferStatusP && glGenRenderbuffersP && glDeleteRenderbuffersP && glBindRenderbufferP &&
           glRenderbufferStorageP && glBlitFramebufferP;
}

static Uint32 timerEventType = (Uint32)-1;

bool PlatformOpenWindow(const char* title, int width, int height)
{
    // The window does not capture the mouse: a drag that leaves it stops
    // reporting positions, as the input table expects.
    SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
    // Closing the window is a request the program answers (it may ask about
    // unsaved work), not the end of the program.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // An X server that has just lost its last client resets itself and
    // refuses connections for a moment; try again for up to a second.
    int tries = 0;
    while (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        if (++tries == 20) {
            fprintf(stderr, "tavrin: cannot open the window: %s\n", SDL_GetError());
            return false;
        }
        SDL_Delay(50);
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    mainWindow = SDL_CreateWindow(title, 0, 0, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!mainWindow) {
        fprintf(stderr, "tavrin: cannot open the window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    glContext = SDL_GL_CreateContext(mainWindow);
    if (!glContext || SDL_GL_MakeCurrent(mainWindow, glContext) != 0 || !LoadFramebufferFunctions()) {
        fprintf(stderr, "tavrin: no OpenGL context with framebuffer objects: %s\n", SDL_GetError());
        if (glContext)
            SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
        SDL_DestroyWindow(mainWindow);
        mainWindow = nullptr;
        SDL_Quit();
        return false;
    }
    // Presenting must never wait for the display: the loop is the clock.
    SDL_GL_SetSwapInterval(0);
    SDL_StopTextInput();
    if (timerEventType == (Uint32)-1)
        timerEventType = SDL_RegisterEvents(1);
    int w, h;
    PlatformClientSize(&w, &h);
    PlatformResizeBuffers(w, h);
    return true;
}

bool PlatformScreenSize(int* width, int* height)
{
    // As for the window: a server that just lost its last client refuses
    // connections for a moment.
    for (int tries = 0; SDL_InitSubSystem(SDL_INIT_VIDEO) != 0; tries++) {
        if (tries == 20)
            return false;
        SDL_Delay(50);
    }
    SDL_Rect usable;
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (known) {
        *width = usable.w;
        *height = usable.h;
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return known;
}

void PlatformClientSize(int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (mainWindow)
        SDL_GL_GetDrawableSize(mainWindow, width, height);
}

void PlatformSetWindowSize(int width, int height)
{
    if (mainWindow)
        SDL_SetWindowSize(mainWindow, width, height);
}

void PlatformRaiseWindow()
{
    if (!mainWindow)
        return;
    SDL_RaiseWindow(mainWindow);
    SDL_SetWindowInputFocus(mainWindow);
}

// ---------------------------------------------------------------------------
// [SECTION] Screen buffers
//
// The window's own front buffer cannot be read back or drawn into reliably,
// and the back buffer's content after a swap is undefined. The program relies
// on both buffers keeping their pictures, so it draws into two framebuffer
// objects instead and copies the front one to the window whenever it changed.

static GLuint bufferFbo[2];
static GLuint bufferColour[2];
static GLuint bufferDepth;     // shared, as a window has one depth buffer
static int bufferWidth, bufferHeight;
static int frontIndex = 0;     // which of the two is the front buffer
static int frontSelected = 0;  // 1 while drawing goes to the front buffer
static int frontChanged = 0;
static int presentHeld = 0;    // nesting count of PlatformHoldPresent
static int presentWaiting = 0; // a present was asked for while held

static void BindSelected()
{
    glBindFramebufferP(GL_FRAMEBUFFER, bufferFbo[frontSelected ? frontIndex : 1 - frontIndex]);
}

static void FreeBuffers()
{
    if (!bufferFbo[0])
        return;
    glBindFramebufferP(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffersP(2, bufferFbo);
    glDeleteRenderbuffersP(2, bufferColour);
    glDeleteRenderbuffersP(1, &bufferDepth);
    bufferFbo[0] = bufferFbo[1] = 0;
    bufferColour[0] = bufferColour[1] = 0;
    bufferDepth = 0;
}

void PlatformResizeBuffers(int width, int height)
{
    if (!glContext)
        return;
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    if (bufferFbo[0] && width == bufferWidth && height == bufferHeight)
        return;
    FreeBuffers();
    bufferWidth = width;
    bufferHeight = height;
    glGenRenderbuffersP(1, &bufferDepth);
    glBindRenderbufferP(GL_RENDERBUFFER, bufferDepth);
    glRenderbufferStorageP(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glGenRenderbuffersP(2, bufferColour);
    glGenFramebuffersP(2, bufferFbo);
    for (int i = 0; i < 2; i++) {
        glBindRenderbufferP(GL_RENDERBUFFER, bufferColour[i]);
        glRenderbufferStorageP(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindFramebufferP(GL_FRAMEBUFFER, bufferFbo[i]);
        glFramebufferRenderbufferP(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, bufferColour[i]);
        glFramebufferRenderbufferP(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, bufferDepth);
        if (glCheckFramebufferStatusP(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            fprintf(stderr, "tavrin: screen buffer %dx%d incomplete\n", width, height);
        // A new buffer starts black, not with whatever the driver left there.
        GLfloat clearColour[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
    }
    glBindRenderbufferP(GL_RENDERBUFFER, 0);
    frontChanged = 1;
    BindSelected();
}

void PlatformPresent()
{
    if (!mainWindow || !bufferFbo[0])
        return;
    if (presentHeld) {
        presentWaiting = 1;
        return;
    }
    // The blit obeys the scissor test, which the drawing code leaves on.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebufferP(GL_READ_FRAMEBUFFER, bufferFbo[frontIndex]);
    glBindFramebufferP(GL_DRAW_FRAMEBUFFER, 0);
    int w, h;
    PlatformClientSize(&w, &h);
    if (w != bufferWidth || h != bufferHeight) {
        // Mid-resize: the window is larger than the picture; the rest is grey
        // until the resize arrives. The clear colour belongs to the drawing code.
        GLfloat clearColour[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    }
    glBlitFramebufferP(0, 0, bufferWidth, bufferHeight, 0, 0, bufferWidth, bufferHeight, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
    SDL_GL_SwapWindow(mainWindow);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    BindSelected();
    frontChanged = 0;
}

void PlatformHoldPresent(int hold)
{
    if (hold) {
        presentHeld++;
        return;
    }
    if (presentHeld > 0 && --presentHeld == 0 && presentWaiting) {
        presentWaiting = 0;
        PlatformPresent();
    }
}

void PlatformSelectFront()
{
    frontSelected = 1;
    frontChanged = 1;
    if (bufferFbo[0])
        BindSelected();
}

void PlatformSelectBack()
{
    int wasFront = frontSelected;
    frontSelected = 0;
    if (!bufferFbo[0])
        return;
    BindSelected();
    // Front drawing has ended: show it.
    if (wasFront && frontChanged)
        PlatformPresent();
}

void PlatformSwapBuffers()
{
    if (!bufferFbo[0])
        return;
    frontIndex = 1 - frontIndex;
    BindSelected();
    PlatformPresent();
}

void PlatformCopyFrontToBack(int x, int y, int width, int height)
{
    if (!bufferFbo[0] || width <= 0 || height <= 0)
        return;
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebufferP(GL_READ_FRAMEBUFFER, bufferFbo[frontIndex]);
    glBindFramebufferP(GL_DRAW_FRAMEBUFFER, bufferFbo[1 - frontIndex]);
    glBlitFramebufferP(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    BindSelected();
}

int PlatformFrontSelected()
{
    return frontSelected;
}

int PlatformWindowOpen()
{
    return glContext != nullptr;
}

void PlatformCloseWindow()
{
    KillFrameTimer();
    PlatformSoundClose();
    if (glContext) {
        FreeBuffers();
        SDL_GL_MakeCurrent(mainWindow, nullptr);
        SDL_GL_DeleteContext(glContext);
        glContext = nullptr;
    }
    if (mainWindow) {
        SDL_DestroyWindow(mainWindow);
        mainWindow = nullptr;
    }
    frontIndex = 0;
    frontSelected = 0;
    frontChanged = 0;
    presentHeld = 0;
    presentWaiting = 0;
    SDL_Quit();
}

// ---------------------------------------------------------------------------
// [SECTION] Keyboard codes
//
// SDL scancodes are USB usage ids; the program identifies keys by their PC
// set-1 scan code, 0x100 added for the extended keys.

static const uint16_t set1FromUsb[] = {
    // 0x00..0x03: no key
    0, 0, 0, 0,
    // 0x04 A .. 0x1D Z
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
    // 0x1E 1 .. 0x27 0
    0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,
    // 0x28 Return, Escape, Backspace, Tab, Space, minus, equals, [, ], backslash,
    // non-US #, semicolon, apostrophe, grave, comma, period, slash, Caps Lock
    0x1C, 0x01, 0x0E, 0x0F, 0x39, 0x0C, 0x0D, 0x1A, 0x1B, 0x2B,
    0x2B, 0x27, 0x28, 0x29, 0x33, 0x34, 0x35, 0x3A,
    // 0x3A F1 .. 0x45 F12
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58,
    // 0x46 Print Screen, Scroll Lock, Pause, Insert, Home, Page Up, Delete,
    // End, Page Down, Right, Left, Down, Up, Num Lock
    0x137, 0x46, 0x45, 0x152, 0x147, 0x149, 0x153, 0x14F, 0x151, 0x14D, 0x14B, 0x150, 0x148, 0x145,
    // 0x54 keypad / * - + Enter 1 2 3 4 5 6 7 8 9 0 .
    0x135, 0x37, 0x4A, 0x4E, 0x11C, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53,
    // 0x64 non-US backslash, Application
    0x56, 0x15D,
};

int ScanCodeToSet1(int usbScancode)
{
    if (usbScancode >= 0 && usbScancode < (int)(sizeof set1FromUsb / sizeof set1FromUsb[0]))
        return set1FromUsb[usbScancode];
    switch (usbScancode) {
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_LGUI: return 0x15B;
    case SDL_SCANCODE_RCTRL: return 0x11D;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_RALT: return 0x138;
    case SDL_SCANCODE_RGUI: return 0x15C;
    default: return 0;
    }
}

static int UsbFromSet1(int code)
{
    for (int s = 0; s < SDL_NUM_SCANCODES; s++)
        if (ScanCodeToSet1(s) == code)
            return s;
    return -1;
}

// ---------------------------------------------------------------------------
// [SECTION] Events

static std::atomic<int> timerEventPending{0};

static std::string droppedFile;

const char* PlatformDroppedFile()
{
    return droppedFile.c_str();
}

static void TranslateEvent(const SDL_Event& sdl, PlatformEvent* e)
{
    *e = PlatformEvent{EventOther, 0, 0, 0, {}};
    switch (sdl.type) {
    case SDL_TEXTINPUT:
        e->kind = EventText;
        snprintf(e->text, sizeof e->text, "%s", sdl.text.text);
        break;
    case SDL_QUIT:
        e->kind = EventQuit;
        break;
    case SDL_WINDOWEVENT:
        if (sdl.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            e->kind = EventResize;
            e->x = sdl.window.data1;
            e->y = sdl.window.data2;
        } else if (sdl.window.event == SDL_WINDOWEVENT_EXPOSED) {
            e->kind = EventExpose;
        } else if (sdl.window.event == SDL_WINDOWEVENT_CLOSE) {
            e->kind = EventCloseRequest;
        }
        break;
    case SDL_MOUSEMOTION:
        e->kind = EventMouseMove;
        e->x = sdl.motion.x;
        e->y = sdl.motion.y;
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        bool down = sdl.type == SDL_MOUSEBUTTONDOWN;
        if (sdl.button.button == SDL_BUTTON_LEFT)
            e->kind = down ? EventLeftDown : EventLeftUp;
        else if (sdl.button.button == SDL_BUTTON_RIGHT)
            e->kind = down ? EventRightDown : EventRightUp;
        e->x = sdl.button.x;
        e->y = sdl.button.y;
        break;
    }
    case SDL_DROPFILE:
        e->kind = EventDrop;
        droppedFile = sdl.drop.file ? sdl.drop.file : "";
        SDL_free(sdl.drop.file);
        break;
    case SDL_MOUSEWHEEL:
        e->kind = EventWheel;
        e->y = sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -sdl.wheel.y : sdl.wheel.y;
        break;
    case SDL_KEYDOWN:
        e->kind = EventKeyDown;
        // An auto-repeated key-down carries the previous-state bit, so it
        // matches no code of the keyboard map: holding a key acts once.
        e->code = ScanCodeToSet1(sdl.key.keysym.scancode) | (sdl.key.repeat ? 0x4000 : 0);
        break;
    case SDL_KEYUP:
        e->kind = EventKeyUp;
        e->code = ScanCodeToSet1(sdl.key.keysym.scancode) | 0xC000;
        break;
    default:
        if (sdl.type == timerEventType) {
            timerEventPending = 0;
            e->kind = EventTimer;
        }
        break;
    }
}

void PlatformWaitEvent(PlatformEvent* e)
{
    SDL_Event sdl;
    if (!SDL_WaitEvent(&sdl)) {
        // The event system is gone: treat it as the end of the program.
        *e = PlatformEvent{EventQuit, 0, 0, 0, {}};
        return;
    }
    TranslateEvent(sdl, e);
}

bool PlatformPollEvent(PlatformEvent* e)
{
    SDL_Event sdl;
    if (!SDL_PollEvent(&sdl))
        return false;
    TranslateEvent(sdl, e);
    return true;
}

static Uint32 WindowId()
{
    return mainWindow ? SDL_GetWindowID(mainWindow) : 0;
}

void PlatformPushMouseMove(int x, int y)
{
    SDL_Event sdl{};
    sdl.type = SDL_MOUSEMOTION;
    sdl.motion.windowID = WindowId();
    sdl.motion.x = x;
    sdl.motion.y = y;
    SDL_PushEvent(&sdl);
}

void PlatformPushButton(int right, int down, int x, int y)
{
    SDL_Event sdl{};
    sdl.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    sdl.button.windowID = WindowId();
    sdl.button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
    sdl.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    sdl.button.clicks = 1;
    sdl.button.x = x;
    sdl.button.y = y;
    SDL_PushEvent(&sdl);
}

void PlatformPushWheel(int notches)
{
    SDL_Event sdl{};
    sdl.type = SDL_MOUSEWHEEL;
    sdl.wheel.windowID = WindowId();
    sdl.wheel.y = notches;
    sdl.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&sdl);
}

static SDL_bool textInputWasOn;

void PlatformStartTextInput()
{
    textInputWasOn = SDL_IsTextInputActive();
    SDL_StartTextInput();
}

void PlatformStopTextInput()
{
    if (!textInputWasOn)
        SDL_StopTextInput();
}

void PlatformPushText(const char* text)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    for (const char* c = text; *c; c++) {
        e.text.text[0] = *c;
        e.text.text[1] = 0;
        SDL_PushEvent(&e);
    }
}

void PlatformPushKey(int usbScancode, int down, int repeat)
{
    SDL_Event sdl{};
    sdl.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    sdl.key.windowID = WindowId();
    sdl.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    sdl.key.repeat = (Uint8)repeat;
    sdl.key.keysym.scancode = (SDL_Scancode)usbScancode;
    sdl.key.keysym.sym = SDL_GetKeyFromScancode((SDL_Scancode)usbScancode);
    SDL_PushEvent(&sdl);
}

void PlatformPushResize(int width, int height)
{
    SDL_Event sdl{};
    sdl.type = SDL_WINDOWEVENT;
    sdl.window.windowID = WindowId();
    sdl.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    sdl.window.data1 = width;
    sdl.window.data2 = height;
    SDL_PushEvent(&sdl);
}

void PlatformPushExpose()
{
    SDL_Event sdl{};
    sdl.type = SDL_WINDOWEVENT;
    sdl.window.windowID = WindowId();
    sdl.window.event = SDL_WINDOWEVENT_EXPOSED;
    SDL_PushEvent(&sdl);
}

void PlatformPushQuit()
{
    SDL_Event sdl{};
    sdl.type = SDL_QUIT;
    SDL_PushEvent(&sdl);
}

void PlatformPushDrop(const char* path)
{
    SDL_Event sdl{};
    sdl.type = SDL_DROPFILE;
    sdl.drop.windowID = WindowId();
    sdl.drop.file = SDL_strdup(path);
    SDL_PushEvent(&sdl);
}

void PlatformPushCloseRequest()
{
    SDL_Event sdl{};
    sdl.type = SDL_WINDOWEVENT;
    sdl.window.windowID = WindowId();
    sdl.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&sdl);
}

uint32_t PlatformTicks()
{
    return SDL_GetTicks();
}

void PlatformDelay(uint32_t ms)
{
    SDL_Delay(ms);
}

// ---------------------------------------------------------------------------
// [SECTION] Frame timer
//
// SDL reschedules a timer from the time its callback ran, which drifts; the
// callback therefore returns the distance to the next absolute tick. SDL would
// also queue a tick per interval however slow the loop is; a pending flag keeps
// at most one waiting, as a window-system timer does.

static SDL_TimerID frameTimerId = 0;
static std::atomic<uint64_t> timerNextDue{0};
static std::atomic<uint32_t> timerIntervalMs{0};

static Uint32 FrameTimerCallback(Uint32, void*)
{
    if (!timerEventPending.exchange(1)) {
        SDL_Event sdl{};
        sdl.type = timerEventType;
        sdl.user.code = 1;
        if (SDL_PushEvent(&sdl) != 1)
            timerEventPending = 0;
    }
    uint32_t interval = timerIntervalMs;
    uint64_t now = SDL_GetTicks64();
    uint64_t due = timerNextDue + interval;
    // A tick that is already past is dropped, not made up in a burst.
    while (due <= now)
        due += interval;
    timerNextDue = due;
    return (Uint32)(due - now);
}

void SetFrameTimer(int intervalMs)
{
    if (intervalMs < 1)
        intervalMs = 1;
    if (frameTimerId)
        SDL_RemoveTimer(frameTimerId);
    timerIntervalMs = (uint32_t)intervalMs;
    timerNextDue = SDL_GetTicks64() + (uint64_t)intervalMs;
    frameTimerId = SDL_AddTimer((Uint32)intervalMs, FrameTimerCallback, nullptr);
}

void SetFrameTimerDue(int delayMs)
{
    if (delayMs < 1)
        delayMs = 1;
    if (frameTimerId)
        SDL_RemoveTimer(frameTimerId);
    if (timerIntervalMs == 0)
        timerIntervalMs = (uint32_t)delayMs;
    timerNextDue = SDL_GetTicks64() + (uint64_t)delayMs;
    frameTimerId = SDL_AddTimer((Uint32)delayMs, FrameTimerCallback, nullptr);
}

void KillFrameTimer()
{
    if (frameTimerId)
        SDL_RemoveTimer(frameTimerId);
    frameTimerId = 0;
}

int FrameTimerRunning()
{
    return frameTimerId != 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Asynchronous key state

int AsyncKeyDown(int set1Code)
{
    int usb = UsbFromSet1(set1Code);
    if (usb < 0)
        return 0;
    SDL_PumpEvents();
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    return state[usb] ? 1 : 0;
}

void FlushKeyEvents()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
}
