// The application mode and the input table: the state every subsystem's step
// reads and writes. Button slots: 1 pressed, 2 released, 0 none or consumed.
#pragma once

#include <cstdint>

enum InputSlotNumber {
    InputBothButtons = 1,    // recomputed by InputQuery: slot 2 AND slot 17
    InputRightButton = 2,
    InputMouseX = 3,         // 0 .. just under 1304
    InputMouseY = 4,         // OverlayUnits, 1020 at the top pixel row
    InputRecordState = 5,    // 0 off, 1 recording, 3 abort requested
    InputTestState = 6,      // 0 off, 1 held, 2 end requested
    InputLeftButton = 17,
    InputZoomSelected = 25,
    InputPlayBackward = 26,  // transport lamps, read and written directly
    InputStop = 27,
    InputPlayForward = 28,
    InputShiftHeld = 29,     // 1 while a Shift key is down
    InputCtrlHeld = 30,      // 1 while a Ctrl key is down
    InputSlotCount = 32,
};
extern int32_t InputTable[InputSlotCount];

enum AppModeValue : int32_t {
    ModeIdle = 0,
    ModeRotateView = 1,
    ModeSelectCircle = 2,
    ModeDeform = 3,
    ModePlayForward = 5,
    ModePlayBackward = 6,
    ModeTest = 8,
    ModeWaitRelease = 13,
    ModeMenu = 14,
    ModeRecord = 15,
    ModePreviewStopped = 20,
    ModePreviewForward = 21,
    ModePreviewBackward = 22,
    ModeScrub = 23,
    ModeKeyDrag = 24,        // keys of the strip follow the mouse
    ModeKeySpan = 25,        // Shift and a drag over the strip pick the keys it spans
};
extern int32_t AppMode;

inline bool IsPreviewMode(int32_t mode)
{
    return mode == ModePreviewStopped || mode == ModePreviewForward || mode == ModePreviewBackward;
}

// Sets slot 1 to (slot 2 AND slot 17), then returns the slot (0 outside the table).
int32_t InputQuery(int slot);

// Key codes: PC set-1 scan code, 0x100 for extended keys; a key-up carries
// 0xC000, an auto-repeated key-down 0x4000 (and so matches nothing).
enum KeyCode {
    KeyEsc = 0x01,
    Key1 = 0x02,
    Key3 = 0x04,
    KeyBackspace = 0x0E,
    KeyQ = 0x10,
    KeyT = 0x14,
    KeyY = 0x15,
    KeyO = 0x18,
    KeyBracketLeft = 0x1A,
    KeyBracketRight = 0x1B,
    KeyCtrl = 0x1D,
    KeyA = 0x1E,
    KeyS = 0x1F,
    KeyD = 0x20,
    KeyF = 0x21,
    KeyShift = 0x2A,
    KeyBackslash = 0x2B,
    KeyZ = 0x2C,
    KeyX = 0x2D,
    KeyC = 0x2E,
    KeyV = 0x2F,
    KeyM = 0x32,
    KeySlash = 0x35,
    KeyShiftRight = 0x36,
    KeySpace = 0x39,
    KeyF1 = 0x3B,
    KeyPad1 = 0x4F,
    KeyPad3 = 0x51,
    KeyCtrlRight = 0x11D,
    KeyHome = 0x147,
    KeyLeft = 0x14B,
    KeyRight = 0x14D,
    KeyEnd = 0x14F,
    KeyDelete = 0x153,
    KeyRepeatBit = 0x4000,
    KeyUpBits = 0xC000,
};
