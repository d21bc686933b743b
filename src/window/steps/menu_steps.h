// What the mouse does with the menu column: a press on a title opens its
// list to the right of the title; the list follows the mouse while the button
// is held (drawn into the front buffer only); the release over an item flips
// the item's state integer and hands its command back to be run; a release
// anywhere else closes the list and runs nothing. A release on the title
// itself (a click) leaves the list open, following the mouse, and the next
// click picks an item or closes it.
#pragma once

#include <cstdint>

#include "window/draw/menu.h"

extern int32_t openMenu;          // index of the open menu, -1 for none
extern int32_t lastHighlighted;   // last highlighted item, -1 at program start
// The AppMode a closing list restores: ModeIdle, unless the command chose
// another (the preview capture sets ModePreviewStopped).
extern int32_t menuReturnMode;

// Momentary menu states: the click sets one to 1, its command sets it back.
// One state is shared by most items; the file commands have their own.
extern int32_t menuSharedState;
extern int32_t putSequenceState;
extern int32_t putPosesState;
extern int32_t getModelState;
extern int32_t getPosesState;
extern int32_t getAudioState;
extern int32_t editNeutralState;
extern int32_t replaceNeutralState;
extern int32_t deformPosesState;

// Start: no menu open, nothing highlighted, every momentary state 0.
void ResetMenuState();

// Run by the mode tick in ModeIdle and again in ModeMenu. Returns the item
// whose command the release chose, with its new check shown in both
// buffers, for the caller to run in ModeMenu and then to call
// FinishMenuCommand; nullptr when no command is to run.
MenuItem* MenuStep();
// Esc: closes an open list, running nothing.
void CloseOpenMenu();
// After the command: the return mode, the panels repainted, the list closed.
void FinishMenuCommand();
