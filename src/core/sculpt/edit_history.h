// The edit history: the strokes and EDIT commands that changed the shown
// head, the neutral or the poses, and the changes of the keys and of the
// performance channels, newest last, each keeping only what it changed, so
// that undo can step back through them one at a time and redo forward again.
//
// The history also keeps the shown head (the display slot) as it last left
// it. A change of the display made elsewhere (a frame shown, a pose keyed,
// a pose set loaded) becomes a step of its own when the next step is
// recorded, so every undo returns exactly to a shape that was shown. Pose
// slots and the neutral written elsewhere (a shape stored into a pose, a
// pose set loaded) are noticed by their poseVersion: older steps then leave
// those slots as they are rather than undo someone else's work. A head shown
// over a frame that a change of the animation left (another frame, a pose
// loaded) is no work of the user's, and no step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/vec3f.h"
#include "core/mesh/mesh_store.h"

enum {
    UndoDepth = 32,                // steps kept at most
    NeutralPart = PoseSlotCount,   // the neutral, as a slot number of KeepBefore
};
// Memory the steps may hold together (64 MB; the tests lower it). The newest
// step is always kept, even alone above the bound (a command that rewrote
// every pose of a large head).
extern size_t undoMemoryLimit;

// Forgets every step; the shown head becomes where undo stops. Run when a
// model is loaded, after ForgetStroke (sculpt.h): a stroke still open belongs
// to the model before.
void ClearEditHistory();

// Records a change of the shown head made outside the history, if there was
// one, as a step of its own. Steps that begin call it first.
void NoteShownShape();

// The end of a stroke: vertices[k] now shows after[k]. Recorded even when
// nothing moved, so that the undo right after any stroke returns to the
// shape it began from.
void RecordStroke(const char* tool, const int32_t* vertices, const Vec3f* after, int32_t count);

// An EDIT command as one step: OpenEditStep, then for every pose slot (1..51)
// or the neutral (NeutralPart) it rewrites, KeepBefore before writing and
// RecordChange after (calling PosesChanged as every writer does), then
// CloseEditStep, which also records what the command did to the shown head.
// A command that changed nothing leaves no step.
void OpenEditStep(const char* label);
void KeepBefore(int slot);
void RecordChange(int slot);
void CloseEditStep();

// A change of the keys or of the performance channels as one step:
// OpenKeyStep before the tracks or channels are written, CloseKeyStep after
// the key lists are rebuilt and the frame evaluated. A change that left them
// as they were leaves no step. Undone or redone, the step also returns to the
// frame that was current before or after it, evaluated in full.
void OpenKeyStep(const char* label);
void CloseKeyStep();
// Shows the current frame of animation just read (a scene) in full. With no
// step to undo, that head is where undo stops: it is no work of the user's.
void ShowReadFrame();

// What one undo or redo did.
struct UndoReport {
    const char* label;     // the step undone or redone; nullptr when there was none
    int32_t slotsKept;     // slots the step had changed that were written since, left as they are
    int32_t posesRestored; // 1 when pose slots 1..50 were written
    int32_t stepsLeft;     // steps that can still be undone (redone)
};
// Steps back over the newest step: the shown head, the neutral and the poses
// it changed return to what they were before it. With no step left the shown
// head returns to where the history begins (label nullptr when it was
// there already).
UndoReport UndoLastEdit();
// Steps forward again over the step the last undo stepped back over. A new
// step forgets the steps that could be redone.
UndoReport RedoLastEdit();

int32_t EditStepCount();
int32_t RedoStepCount();
size_t EditHistoryBytes();
