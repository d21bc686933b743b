// Circle selection and the deformation brushes as the mouse drives them, and
// the EDIT menu's items; the arithmetic is the core's (core/sculpt).
#pragma once

#include "core/sculpt/edit_commands.h"
#include "core/sculpt/edit_history.h"
#include "core/sculpt/sculpt.h"

// Mode-tick step 7: both buttons down, from any other mode.
void BeginCircleSelect();
// Step 15, in ModeSelectCircle: grows the circle, selects on release.
void CircleSelectStep();
// Step 16: right press in ModeIdle without the left button.
void BeginDeform();
// Step 17: the drag and its release in ModeDeform.
void DeformStep();

// EDIT items: the command, then what must be drawn again beyond the menu's
// own repaint (the thumbnails, when poses changed).
void EditNeutralItemCommand();
void ReplaceNeutralItemCommand();
void DeformPosesItemCommand();
void StabilizePosesItemCommand();
void UndoItemCommand();
void RedoItemCommand();
