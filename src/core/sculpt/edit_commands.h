// The EDIT menu's commands on the model: the shown head made the neutral or
// carried into every pose, the poses aligned at one vertex, and undo. Each
// is one step of the edit history (edit_history.h). They draw nothing; the
// window's menu items redraw after them.
#pragma once

// The neutral head is shown, to be sculpted.
void EditNeutral();
// The shown head becomes the neutral (and the rest pose); the poses stay,
// so each now differs from the neutral by another amount.
void ReplaceNeutral();
// Every pose 1..50 takes on the shown head's difference from the neutral,
// then the shown head becomes the neutral: the whole animation changes shape
// and each pose keeps its own displacement.
void DeformPoses();
// Moves every pose rigidly so that its AnchorVertex lands where the shown
// head has it. Needs a circle selection first (AnchorVertex -1 before); any
// vertex may be the anchor, vertex 0 included. Returns 1 when it ran.
int StabilizePoses();
// Steps back over the newest step of the edit history and says on the
// status line what was undone. Returns 1 when poses were written back (their
// thumbnails are out of date).
int UndoEdit();
// Steps forward over the step undone last, and says what was redone.
int RedoEdit();
