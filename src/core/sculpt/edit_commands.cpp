/*
 * Carries out the EDIT menu's model commands as steps of the edit history. Each command opens a
 * step through OpenCommandStep, copies each slot it will rewrite with KeepBefore, rewrites it, and
 * records the difference with RecordChange. CloseEditStep then adds the shown head's change and
 * pushes the step. Undo and redo first end any open stroke, then move one step and put the result
 * on the status line.
 */
#include "core/sculpt/edit_commands.h"

#include <cstring>

#include "core/base/status.h"
#include "core/mesh/mesh_store.h"
#include "core/sculpt/edit_history.h"
#include "core/sculpt/sculpt.h"

enum { FirstPose = 1, LastPose = 50 };

// A stroke still open is a step of its own, before the command's.
static void OpenCommandStep(const char* label)
{
    EndStroke();
    OpenEditStep(label);
}

void EditNeutral()
{
    if (vertexCount <= 0) return;
    OpenCommandStep("Edit Neutral");
    // Undo puts back the head shown before, because CloseEditStep records the display's change
    // against the history's shape.
    std::memcpy(DisplaySlot(), neutral.data(), sizeof(Vec3f) * (size_t)vertexCount);
    CloseEditStep();
}

void ReplaceNeutral()
{
    if (vertexCount <= 0) return;
    OpenCommandStep("Replace Neutral");
    const size_t bytes = sizeof(Vec3f) * (size_t)vertexCount;
    KeepBefore(NeutralPart);
    std::memcpy(neutral.data(), DisplaySlot(), bytes);
    RecordChange(NeutralPart);
    KeepBefore(RestPoseIndex);
    std::memcpy(PoseSlot(RestPoseIndex), DisplaySlot(), bytes);
    RecordChange(RestPoseIndex);
    PosesChanged(AllPoses);
    CloseEditStep();
}

void DeformPoses()
{
    if (vertexCount <= 0) return;
    OpenCommandStep("Deform Poses");
    const Vec3f* shown = DisplaySlot();
    const Vec3f* base = neutral.data();
    // The poses are shifted before the neutral is overwritten, because each shift is read from the
    // neutral through base.
    for (int p = FirstPose; p <= LastPose; p++) {
        KeepBefore(p);
        Vec3f* pose = PoseSlot(p);
        for (int32_t i = 0; i < vertexCount; i++) {
            pose[i].x = pose[i].x + (shown[i].x - base[i].x);
            pose[i].y = pose[i].y + (shown[i].y - base[i].y);
            pose[i].z = pose[i].z + (shown[i].z - base[i].z);
        }
        RecordChange(p);
    }
    const size_t bytes = sizeof(Vec3f) * (size_t)vertexCount;
    KeepBefore(NeutralPart);
    std::memcpy(neutral.data(), shown, bytes);
    RecordChange(NeutralPart);
    // The rest pose is copied from the new neutral, which keeps the two equal as ReplaceNeutral
    // does.
    KeepBefore(RestPoseIndex);
    std::memcpy(PoseSlot(RestPoseIndex), neutral.data(), bytes);
    RecordChange(RestPoseIndex);
    PosesChanged(AllPoses);
    CloseEditStep();
}

int StabilizePoses()
{
    if (vertexCount <= 0) return 0;
    const int32_t a = AnchorVertex;
    if (a < 0 || a >= vertexCount) {
        SetStatus("stabilize poses needs an anchor: select a region with both buttons first");
        return 0;
    }
    OpenCommandStep("stabilize poses");
    const Vec3f shown = DisplaySlot()[a];
    for (int p = FirstPose; p <= LastPose; p++) {
        Vec3f* pose = PoseSlot(p);
        // For example, a shown anchor at (1,2,3) and this pose's anchor at (1,5,3) give d =
        // (0,3,0), so every vertex of the pose moves 3 down in y as one rigid shift.
        const Vec3f d = {pose[a].x - shown.x, pose[a].y - shown.y, pose[a].z - shown.z};
        KeepBefore(p);
        for (int32_t i = 0; i < vertexCount; i++) {
            pose[i].x = pose[i].x - d.x;
            pose[i].y = pose[i].y - d.y;
            pose[i].z = pose[i].z - d.z;
        }
        RecordChange(p);
        PosesChanged(p);
    }
    CloseEditStep();
    return 1;
}

int UndoEdit()
{
    // Ending the stroke first lets an open stroke become the newest step, so it is the one undone.
    EndStroke();
    const UndoReport report = UndoLastEdit();
    if (!report.label) {
        SetStatus("Nothing to undo");
        return 0;
    }
    // slotsKept counts the step's pose slots that were written outside the history after the step;
    // undo leaves those slots as they are.
    if (report.slotsKept > 0)
        SetStatus("Undid %s; %d pose slot%s written since kept as %s; %d more step%s can be undone", report.label,
                  report.slotsKept, report.slotsKept == 1 ? "" : "s", report.slotsKept == 1 ? "it is" : "they are",
                  report.stepsLeft, report.stepsLeft == 1 ? "" : "s");
    else
        SetStatus("Undid %s; %d more step%s can be undone", report.label, report.stepsLeft,
                  report.stepsLeft == 1 ? "" : "s");
    return report.posesRestored;
}

int RedoEdit()
{
    EndStroke();
    const UndoReport report = RedoLastEdit();
    if (!report.label) {
        SetStatus("Nothing to redo");
        return 0;
    }
    SetStatus("Redid %s; %d more step%s can be redone", report.label, report.stepsLeft,
              report.stepsLeft == 1 ? "" : "s");
    return report.posesRestored;
}
