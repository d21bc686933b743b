// Editing keys along a track, as the strip's gestures do it: the selection,
// moving keys by whole frames without passing a key that stays, deleting,
// copying and pasting, and the keys either side of a frame. Arithmetic on
// PhonemeTrack only: the caller rebuilds the key lists, records the step of
// the edit history and redraws.
#pragma once

#include <cstdint>
#include <vector>

#include "core/anim/phoneme_tracks.h"

// The picked keys, all on one track; a flag per frame 1..9999.
struct KeySelection {
    int32_t track;                     // 1 or 2; 0 while nothing is picked
    uint8_t picked[TrackFrameCount];
    int32_t count;
};
extern KeySelection Selection;

// Nothing picked, no drag, an empty clipboard: the start of the program.
void ResetTimeline();

void ClearKeySelection();
// Adds the key at frame f of track to the selection; a key of the other
// track starts a new selection. Returns 0 when there is no key there.
int SelectKey(int track, int32_t f);
int KeyIsSelected(int track, int32_t f);
// Adds every key of track from f0 to f1 (either order); returns how many
// keys the span holds.
int32_t SelectKeysBetween(int track, int32_t f0, int32_t f1);

// How far keys may shift along a track towards `wanted` frames (negative:
// earlier): every key flagged in `moving` stays within 1..9999 and none
// reaches a key that is not flagged, so keys stop beside a neighbour and
// never pass it. Keys flagged together keep their spacing.
int32_t AllowedKeyShift(const int32_t* track, const uint8_t* moving, int32_t wanted);
// Writes into `out` the track `original` with the flagged keys moved by
// `shift`, which AllowedKeyShift must allow. out may not be original.
void ShiftKeys(const int32_t* original, const uint8_t* moving, int32_t shift, int32_t* out);

// A drag of the selected keys (or of the key pressed, which becomes the
// selection): the track as it was at the press, so every step moves from it
// and a cancel puts it back.
struct KeyDrag {
    int32_t track;                       // 1 or 2; 0 while no drag runs
    int32_t pressFrame;                  // the frame under the mouse at the press
    int32_t shift;                       // what the last step applied
    int32_t original[TrackFrameCount];
    uint8_t moving[TrackFrameCount];
};
extern KeyDrag Drag;

// Starts a drag of the selection, which must hold keys of track.
void BeginKeyDrag(int track, int32_t pressFrame);
// Moves the keys by the frames from the press to `frame`, as far as they
// may go; returns the shift applied.
int32_t DragKeysTo(int32_t frame);
// Keeps the move; the selection follows the keys.
void EndKeyDrag();
// Puts the track back as it was at the press.
void CancelKeyDrag();

// What Ctrl+C took: the keys with their frames counted from the first.
struct KeyClip {
    std::vector<PhonemeKey> keys;
};
extern KeyClip Clipboard;

// Copies the selected keys; returns how many.
int32_t CopySelectedKeys();
// Puts the clipboard's keys on track from frame `at`, over the keys there,
// and makes them the selection. Keys that would fall past 9999 are left
// out. Returns how many keys were put down.
int32_t PasteKeys(int track, int32_t at);
// Deletes the selected keys; returns how many.
int32_t DeleteSelectedKeys();

// The nearest key of track before (after) frame f; 0 when there is none.
int32_t PreviousKeyFrame(int track, int32_t f);
int32_t NextKeyFrame(int track, int32_t f);
