// The strip as a timeline the animator edits: a click goes to a frame, keys
// are dragged along their track, Shift picks keys, the wheel zooms, and the
// keys of the keyboard map delete, copy, paste, move through the keys and
// undo. Every change of the keys is one step of the edit history.
#pragma once

#include <cstdint>

// Mode-tick step: a left press in the strip's frames, in ModeIdle.
void StripPress();
// Mode-tick step: the drag of keys (ModeKeyDrag) or of a span (ModeKeySpan).
void StripDragStep();
// Esc during a drag: the keys go back where they were.
void CancelStripDrag();

// 1 while the mouse is over the strip's frames.
int MouseOverStrip();
// The wheel over the strip (steps > 0 away from the user: in).
void StripWheel(int steps);
// \: the first zoom or the whole range.
void WholeRangeKey();

// Delete and Backspace: the picked keys, or the key of the active track at
// the current frame when none is picked.
void DeleteKeysKey();
void CopyKeysKey();      // Ctrl+C
void PasteKeysKey();     // Ctrl+V: at the current frame, on the active track
// [ and ]: the key before or after the current frame on the active track;
// Home and End: the start and end frame.
void PreviousKeyKey();
void NextKeyKey();
void StartFrameKey();
void EndFrameKey();

// Shows a frame as a click on the strip does: the head, the strip, the
// number box, and a snippet of the sound.
void GoToFrame(int32_t frame);

// Ctrl+Z, and Ctrl+Shift+Z or Ctrl+Y: a step of the edit history back or
// forward again, shown at once.
void UndoKey();
void RedoKey();
