// GET "Breakdown from sound": the loaded sound's mouth shapes, found by the
// speech recognizer, put on the active track.
#pragma once

// Asks for the line's text (prefilled from NAME.txt beside the sound NAME.wav
// when there is one; empty means none), runs the recognizer a piece at a
// time with its progress on the status line (Esc stops it, the track as it
// was), and replaces the active track's keys over the sound's frames as one
// undo step.
void BreakdownFromSoundCommand();
