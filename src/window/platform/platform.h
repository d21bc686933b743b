// The platform layer: window, OpenGL context, the two offscreen screen
// buffers, events, the frame timer, the asynchronous key state and the glyph
// lists of the text font. The only code that names SDL, FreeType or fontconfig.
#pragma once

#include <cstdint>

// ---- Window and context
// Opens a resizable window with the given client size and a GL compatibility
// context with a depth buffer; returns false (and says why on stderr) on failure.
bool PlatformOpenWindow(const char* title, int width, int height);
void PlatformCloseWindow();
// 1 from a successful PlatformOpenWindow to PlatformCloseWindow.
int PlatformWindowOpen();
// The usable size of the screen the window opens on (the desktop less its
// panels); false when the window system cannot tell.
bool PlatformScreenSize(int* width, int* height);
// The client size the window system reports now.
void PlatformClientSize(int* width, int* height);
// Asks the window system for a new client size (a resize event follows).
void PlatformSetWindowSize(int width, int height);
// Brings the window to the front and takes the input focus (after a dialog).
void PlatformRaiseWindow();

// ---- Screen buffers: two offscreen framebuffers of the client size.
// (Re)allocates both for a new client size; their pictures are lost.
void PlatformResizeBuffers(int width, int height);
void PlatformSelectFront();    // drawing and reading go to the front buffer
void PlatformSelectBack();     // ... to the back buffer (presents the front one if it changed)
void PlatformSwapBuffers();    // exchanges them and presents the new front one
void PlatformPresent();        // copies the front buffer to the window
// While held (calls nest), presenting waits: a picture composed of many
// pieces drawn into both buffers reaches the window once, when the last hold
// ends, instead of once per piece.
void PlatformHoldPresent(int hold);
int PlatformFrontSelected();   // 1 while the front buffer is selected
// Copies a rectangle (pixels) of the front buffer into the back buffer, so a
// picture drawn and swapped once is held by both.
void PlatformCopyFrontToBack(int x, int y, int width, int height);

// ---- Events
enum PlatformEventKind {
    EventNone,
    EventQuit,          // the program is asked to end (a signal, the session ending)
    EventCloseRequest,  // the user closes the window: the program may ask first
    EventResize,        // width, height: the new client size
    EventExpose,        // the window needs its picture again
    EventMouseMove,     // x, y in window pixels
    EventLeftDown,
    EventLeftUp,
    EventRightDown,
    EventRightUp,
    EventKeyDown,       // code: set-1 scan code (+0x100 extended, +0x4000 repeat)
    EventKeyUp,         // code: set-1 scan code + 0xC000
    EventTimer,         // the frame timer
    EventWheel,         // y: notches turned, > 0 away from the user
    EventDrop,          // a file was dropped on the window: PlatformDroppedFile names it
    EventText,          // text: characters typed (only while text input is on)
    EventOther,         // anything else (still a message for the loop)
};

struct PlatformEvent {
    int kind;
    int x, y;           // mouse position or new size
    int code;           // key code
    char text[32];      // EventText: UTF-8, NUL-terminated
};

// Blocking get; fills e. Every SDL event is one message.
void PlatformWaitEvent(PlatformEvent* e);
// Non-blocking get; false when the queue is empty.
bool PlatformPollEvent(PlatformEvent* e);

// Test and automation helpers: push real SDL events into the queue, so they
// travel the same path as those of the window system.
void PlatformPushMouseMove(int x, int y);
void PlatformPushButton(int right, int down, int x, int y);
void PlatformPushWheel(int notches);
// usbScancode: the key's USB usage id (SDL scancode); repeat as SDL reports it.
void PlatformPushKey(int usbScancode, int down, int repeat);
void PlatformPushResize(int width, int height);
void PlatformPushExpose();
void PlatformPushQuit();
void PlatformPushCloseRequest();
void PlatformPushDrop(const char* path);
// The file of the last EventDrop taken from the queue.
const char* PlatformDroppedFile();

// Text input: while on, typed characters also arrive as EventText, after the
// key-down that typed them.
void PlatformStartTextInput();
void PlatformStopTextInput();
// Queues text as the keyboard would deliver it, one EventText per character.
void PlatformPushText(const char* text);

// Set-1 code of an SDL scancode (USB usage id); 0 for keys without one.
int ScanCodeToSet1(int usbScancode);

// ---- The frame timer (timer 1): one event per interval, never more than one
// waiting in the queue, scheduled on absolute ticks so it does not drift.
// Setting it again while it runs replaces the interval.
void SetFrameTimer(int intervalMs);
// The next tick comes in delayMs, the ticks after it one interval apart (a
// running timer keeps its interval): a take schedules each tick for its
// next frame's time.
void SetFrameTimerDue(int delayMs);
void KillFrameTimer();
int FrameTimerRunning();

// ---- Asynchronous key state: 1 while the key with this set-1 code is held.
// Pumps the window system's events (they are queued, not lost).
int AsyncKeyDown(int set1Code);
// Drops the key events queued while polling the key state.
void FlushKeyEvents();

// Milliseconds since start.
uint32_t PlatformTicks();
void PlatformDelay(uint32_t ms);

// ---- Text: builds display lists base .. base + count - 1 with the glyph
// bitmaps of codes 0 .. count - 1 (codes 128..254 through cp1252) of the
// interface font: "Liberation Sans", else the font mapper's "Helvetica",
// with a cell height (ascent + descent) of cellHeight pixels. Returns false
// when no font could be loaded (the lists then draw nothing).
bool PlatformBuildGlyphLists(uint32_t base, int count, int cellHeight);
// The font file the glyphs were built from (empty before the first build).
const char* PlatformFontFile();
// How far the glyph lists advance over text, in pixels (0 before the first build).
int PlatformTextWidth(const char* text);
