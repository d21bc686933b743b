// The input table, the application mode and the per-event dispatcher.
//
// Mouse and key messages become numbers in InputTable; AppMode says what the
// user is doing; ModeTick runs the fixed list of guarded steps that other
// subsystems own. Button slots: 1 pressed, 2 released, 0 none or consumed.
#pragma once

#include <cstdint>

#include "core/base/modes.h"

// The dispatcher: its steps in their fixed order.
void ModeTick();

// Window-procedure input handling (the window calls these for its events).
void MouseMoveMessage(int x, int y);   // window pixels
void LeftButtonMessage(int down);
void RightButtonMessage(int down);
void WheelMessage(int notches);        // > 0 away from the user
void KeyDownMessage(int code);
void KeyUpMessage(int code);

// The card of keys and mouse gestures (? or F1, VIEW "keys and mouse"): drawn
// over the view in the front buffer until the next key or click.
extern int32_t helpShown;
extern int32_t helpRequested;   // a menu command asks for the card once the menu has closed
void ShowHelp();
void HideHelp();
void ResetHelp();   // no card shown or asked for
