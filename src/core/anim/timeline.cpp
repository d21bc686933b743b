/*
 * Keeps the key selection, a drag in progress and the clipboard as globals and edits PhonemeTrack
 * through them. A drag snapshots the track and the selection's flags at BeginKeyDrag; each
 * DragKeysTo rebuilds the track from that snapshot with the shift AllowedKeyShift permits, and
 * EndKeyDrag or CancelKeyDrag closes it. Copied keys hold frames relative to the first selected
 * key, so PasteKeys can lay them down from any frame. Frame 0 doubles as "none" because keys live
 * only on 1..9999.
 */
#include "core/anim/timeline.h"

#include <cstring>

KeySelection Selection;
KeyDrag Drag;
KeyClip Clipboard;

static bool HasKey(int track, int32_t f)
{
    return track >= 1 && track <= 2 && f >= 1 && f <= LastKeyFrame && PhonemeTrack[track - 1][f] >= 0;
}

void ResetTimeline()
{
    ClearKeySelection();
    Drag.track = 0;
    Drag.shift = 0;
    Clipboard.keys.clear();
}

void ClearKeySelection()
{
    memset(Selection.picked, 0, sizeof Selection.picked);
    Selection.track = 0;
    Selection.count = 0;
}

int SelectKey(int track, int32_t f)
{
    if (!HasKey(track, f)) return 0;
    // Picking on the other track drops the old picks, which keeps the selection on one track.
    if (Selection.track != track) {
        ClearKeySelection();
        Selection.track = track;
    }
    // Count grows only for a new pick, so picking a key twice keeps it exact.
    if (!Selection.picked[f]) {
        Selection.picked[f] = 1;
        Selection.count++;
    }
    return 1;
}

int KeyIsSelected(int track, int32_t f)
{
    return Selection.track == track && f >= 0 && f < TrackFrameCount && Selection.picked[f];
}

int32_t SelectKeysBetween(int track, int32_t f0, int32_t f1)
{
    if (f0 > f1) {
        const int32_t t = f0;
        f0 = f1;
        f1 = t;
    }
    if (f0 < 1) f0 = 1;
    if (f1 > LastKeyFrame) f1 = LastKeyFrame;
    int32_t n = 0;
    // SelectKey returns 1 for keys already picked too, so n counts every key in the span.
    for (int32_t f = f0; f <= f1; f++) n += SelectKey(track, f);
    return n;
}

int32_t AllowedKeyShift(const int32_t* track, const uint8_t* moving, int32_t wanted)
{
    int32_t shift = wanted;
    if (wanted > 0) {
        // Walls: the next key that stays, or the frame past the last.
        int32_t wall = LastKeyFrame + 1;
        // Scanning from the end keeps wall at the nearest staying key above f. Example: a moving
        // key at 5, a staying key at 8 and wanted 10 give shift 8 - 5 - 1 = 2, stopping the key at
        // 7.
        for (int32_t f = LastKeyFrame; f >= 1; f--) {
            if (track[f] < 0) continue;
            if (!moving[f]) wall = f;
            else if (wall - f - 1 < shift) shift = wall - f - 1;
        }
    } else if (wanted < 0) {
        int32_t wall = 0;
        // A staying key at 3 and a moving key at 7 with wanted -10 give 3 - 7 + 1 = -3, stopping
        // at 4; with no staying key below, wall 0 stops a key at frame 1.
        for (int32_t f = 1; f <= LastKeyFrame; f++) {
            if (track[f] < 0) continue;
            if (!moving[f]) wall = f;
            else if (wall - f + 1 > shift) shift = wall - f + 1;
        }
    }
    return shift;
}

void ShiftKeys(const int32_t* original, const uint8_t* moving, int32_t shift, int32_t* out)
{
    memcpy(out, original, sizeof(int32_t) * TrackFrameCount);
    // Every moving key is cleared before any is written, so a key landing on another moving key's
    // old frame is not erased afterwards.
    for (int32_t f = 1; f <= LastKeyFrame; f++)
        if (moving[f] && original[f] >= 0) out[f] = NoKey;
    for (int32_t f = 1; f <= LastKeyFrame; f++)
        if (moving[f] && original[f] >= 0) out[f + shift] = original[f];
}

void BeginKeyDrag(int track, int32_t pressFrame)
{
    Drag.track = track;
    Drag.pressFrame = pressFrame;
    Drag.shift = 0;
    memcpy(Drag.original, PhonemeTrack[track - 1], sizeof Drag.original);
    // With the selection on the other track no key moves.
    if (Selection.track == track)
        memcpy(Drag.moving, Selection.picked, sizeof Drag.moving);
    else
        memset(Drag.moving, 0, sizeof Drag.moving);
}

int32_t DragKeysTo(int32_t frame)
{
    if (!Drag.track) return 0;
    // Measured from the press and applied to the snapshot, so steps never add up; the track is
    // rewritten only when the shift changes.
    const int32_t shift = AllowedKeyShift(Drag.original, Drag.moving, frame - Drag.pressFrame);
    if (shift != Drag.shift) {
        ShiftKeys(Drag.original, Drag.moving, shift, PhonemeTrack[Drag.track - 1]);
        Drag.shift = shift;
    }
    return shift;
}

void EndKeyDrag()
{
    if (!Drag.track) return;
    if (Selection.track == Drag.track && Drag.shift != 0) {
        memset(Selection.picked, 0, sizeof Selection.picked);
        for (int32_t f = 1; f <= LastKeyFrame; f++)
            if (Drag.moving[f] && Drag.original[f] >= 0) Selection.picked[f + Drag.shift] = 1;
    }
    Drag.track = 0;
}

void CancelKeyDrag()
{
    if (!Drag.track) return;
    memcpy(PhonemeTrack[Drag.track - 1], Drag.original, sizeof Drag.original);
    Drag.shift = 0;
    Drag.track = 0;
}

int32_t CopySelectedKeys()
{
    // Nothing picked leaves the previous clipboard as it was.
    if (!Selection.track || !Selection.count) return 0;
    const int32_t* track = PhonemeTrack[Selection.track - 1];
    Clipboard.keys.clear();
    int32_t first = 0;
    for (int32_t f = 1; f <= LastKeyFrame; f++) {
        if (!Selection.picked[f] || track[f] < 0) continue;
        // first stays 0 until a key is met, since no key sits on frame 0.
        if (!first) first = f;
        Clipboard.keys.push_back({f - first, track[f]});
    }
    return (int32_t)Clipboard.keys.size();
}

int32_t PasteKeys(int track, int32_t at)
{
    if (track < 1 || track > 2 || Clipboard.keys.empty()) return 0;
    ClearKeySelection();
    Selection.track = track;
    int32_t n = 0;
    for (const PhonemeKey& key : Clipboard.keys) {
        const int32_t f = at + key.frame;
        if (f < 1 || f > LastKeyFrame) continue;
        PhonemeTrack[track - 1][f] = key.pose;
        Selection.picked[f] = 1;
        n++;
    }
    Selection.count = n;
    // A paste that falls wholly outside 1..9999 leaves nothing picked.
    if (!n) Selection.track = 0;
    return n;
}

int32_t DeleteSelectedKeys()
{
    int32_t n = 0;
    if (Selection.track) {
        int32_t* track = PhonemeTrack[Selection.track - 1];
        for (int32_t f = 1; f <= LastKeyFrame; f++)
            if (Selection.picked[f] && track[f] >= 0) {
                track[f] = NoKey;
                n++;
            }
    }
    ClearKeySelection();
    return n;
}

int32_t PreviousKeyFrame(int track, int32_t f)
{
    // Clamping to 10000 starts the scan at 9999 for any later frame.
    if (f > LastKeyFrame + 1) f = LastKeyFrame + 1;
    for (int32_t g = f - 1; g >= 1; g--)
        if (HasKey(track, g)) return g;
    return 0;
}

int32_t NextKeyFrame(int track, int32_t f)
{
    if (f < 0) f = 0;
    for (int32_t g = f + 1; g <= LastKeyFrame; g++)
        if (HasKey(track, g)) return g;
    return 0;
}
