// The two phoneme tracks: per-frame key arrays that the strip and the pose
// buttons edit and the scene file replaces, and the condensed key lists that
// the interpolation walks.
#pragma once

#include <cstdint>

enum {
    TrackFrameCount = 10001,    // frames 0..10000
    LastKeyFrame = 9999,        // keys live on frames 1..9999
    MaxPhonemeKeys = 10001,     // 9999 keys and the two sentinels
    NoKey = -1,
};

// PhonemeTrack[t - 1][f] is track t (1 or 2) at frame f: -1 no key, 1..50 a
// key to that pose, 51 the rest pose (only at frames 0 and 10000, by a clear).
// Frames 0 and 10000 never enter a key list.
extern int32_t PhonemeTrack[2][TrackFrameCount];

struct PhonemeKey {
    int32_t frame;
    int32_t pose;
};

// After RebuildKeyLists: count = keys + 2; keys[0] is a sentinel at frame 0
// with the first key's pose, keys[count - 1] one at frame 9999 with the last
// key's pose; a track without keys gives (0, 51), (9999, 51). Count 0 until
// the first rebuild.
struct PhonemeKeyList {
    PhonemeKey keys[MaxPhonemeKeys];
    int32_t count;
};

// PhonemeKeys[t - 1] belongs to track t.
extern PhonemeKeyList PhonemeKeys[2];

// The track that the strip and the pose buttons edit: 1 or 2.
extern int32_t ActiveTrack;

// Condenses both tracks into their key lists, then evaluates the current
// frame so that the display follows the edit. Draws nothing: the caller
// redraws the view afterwards.
void RebuildKeyLists();
// The key lists alone, for a caller that shows no frame and may have no
// poses in the bank (the command line's glTF export).
void RebuildKeyListsOnly();

// "clear phonemes": frames 0..9999 of both tracks -1, frames 0 and 10000 51.
// Neither rebuilds the key lists nor redraws; the menu command clears its own
// check state. The tracks start in this state.
void ClearPhonemes();

// Start: both tracks cleared, no key list built, track 1 active.
void ResetPhonemeTracks();

// 1 when track t (1 or 2) holds a key on a frame 1..9999.
int TrackHasKeys(int track);
