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
    KeyQ = 0x10,
    KeyBackspace = 0x0E,
    KeyT = 0x14,
    KeyA = 0x1E,
    KeyS = 0x1F,
    KeyD = 0x20,
    KeyX = 0x2D,
    KeyC = 0x2E,
    KeyM = 0x32,
    KeySpace = 0x39,
    KeyLeft = 0x14B,
    KeyRight = 0x14D,
    KeyRepeatBit = 0x4000,
    KeyUpBits = 0xC000,
};
