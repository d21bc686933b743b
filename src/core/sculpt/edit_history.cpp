#include "core/sculpt/edit_history.h"

#include <cstring>
#include <deque>
#include <vector>

#include "core/base/status.h"

size_t undoMemoryLimit = (size_t)64 << 20;

namespace {

// What one step changed in one place: the display (slot 0, applied to the
// history's shape), a pose-bank slot 1..51, or the neutral. Sparse (index
// and the values before) where few points changed, dense (no index, every
// point) where that is smaller.
struct EditPart {
    int32_t slot;
    std::vector<int32_t> index;
    std::vector<Vec3f> before;
    size_t Bytes() const { return index.size() * sizeof(int32_t) + before.size() * sizeof(Vec3f); }
};

struct EditStep {
    const char* label = "";
    std::vector<EditPart> parts;
    int32_t slotsKept = 0;
    size_t bytes = 0;
};

// Lives from one model load to the next.
struct History {
    std::deque<EditStep> steps;
    size_t bytes = 0;
    std::vector<Vec3f> shape;            // the display as the history last left it
    int32_t vertexCount = -1;            // the model the steps belong to
    uint32_t seen[PoseSlotCount] = {};   // poseVersion after the history's own last write
    int32_t droppedSaid = 0;
    EditStep open;
    int32_t opened = 0;
    std::vector<Vec3f> scratch;          // a slot before the command rewrites it
};

History history;

const char* const ShownHeadLabel = "the change of the head shown";

inline bool SamePoint(const Vec3f& a, const Vec3f& b)
{
    return std::memcmp(&a, &b, sizeof(Vec3f)) == 0;
}

Vec3f* SlotData(int slot)
{
    if (slot == NeutralPart) return neutral.data();
    if (slot == DisplaySlotIndex) return history.shape.data();
    return PoseSlot(slot);
}

void Reset()
{
    history.steps.clear();
    history.bytes = 0;
    history.vertexCount = vertexCount;
    history.shape.assign(DisplaySlot(), DisplaySlot() + (vertexCount > 0 ? vertexCount : 0));
    std::memcpy(history.seen, poseVersion, sizeof history.seen);
    history.droppedSaid = 0;
    history.open = EditStep();
    history.opened = 0;
}

// The steps belong to the model in the store: another point count means a
// model was loaded without the history being told.
void Fit()
{
    if (history.vertexCount != vertexCount) Reset();
}

// Slots written outside the history since it last looked: no step may put
// back what it had there, or it would undo that write as well.
void NoticeOutsideWrites()
{
    for (int s = 1; s < PoseSlotCount; s++) {
        if (poseVersion[s] == history.seen[s]) continue;
        history.seen[s] = poseVersion[s];
        for (EditStep& step : history.steps) {
            size_t kept = 0;
            for (size_t k = 0; k < step.parts.size(); k++) {
                // The neutral and the rest pose are written together.
                const bool written = step.parts[k].slot == s || (s == RestPoseIndex && step.parts[k].slot == NeutralPart);
                if (written) {
                    if (step.parts[k].slot != NeutralPart) step.slotsKept++;
                    step.bytes -= step.parts[k].Bytes();
                    history.bytes -= step.parts[k].Bytes();
                } else {
                    if (kept != k) step.parts[kept] = std::move(step.parts[k]);
                    kept++;
                }
            }
            step.parts.resize(kept);
        }
    }
}

// The points of `now` that differ from `was` (count points each), as a part
// holding the values of `was`. Returns false when nothing differs.
bool MakePart(int slot, const Vec3f* was, const Vec3f* now, int32_t count, EditPart* part)
{
    if (std::memcmp(was, now, sizeof(Vec3f) * (size_t)count) == 0) return false;
    part->slot = slot;
    part->index.clear();
    part->before.clear();
    int32_t changed = 0;
    for (int32_t i = 0; i < count; i++) changed += !SamePoint(was[i], now[i]);
    if ((size_t)changed * (sizeof(int32_t) + sizeof(Vec3f)) < (size_t)count * sizeof(Vec3f)) {
        part->index.reserve(changed);
        part->before.reserve(changed);
        for (int32_t i = 0; i < count; i++)
            if (!SamePoint(was[i], now[i])) {
                part->index.push_back(i);
                part->before.push_back(was[i]);
            }
    } else {
        part->before.assign(was, was + count);
    }
    return true;
}

void Push(EditStep&& step)
{
    step.bytes = 0;
    for (const EditPart& part : step.parts) step.bytes += part.Bytes();
    history.bytes += step.bytes;
    history.steps.push_back(std::move(step));
    while (history.steps.size() > UndoDepth) {
        history.bytes -= history.steps.front().bytes;
        history.steps.pop_front();
    }
    bool dropped = false;
    while (history.bytes > undoMemoryLimit && history.steps.size() > 1) {
        history.bytes -= history.steps.front().bytes;
        history.steps.pop_front();
        dropped = true;
    }
    if (dropped && !history.droppedSaid) {
        history.droppedSaid = 1;
        SetStatus("Undo keeps the last %d steps: older ones were dropped to stay within %.0f MB",
                  (int)history.steps.size(), (double)undoMemoryLimit / (1 << 20));
    }
}

// The display's difference from the history's shape as a part; the shape
// then follows the display.
bool TakeShownChange(EditPart* part)
{
    if (!MakePart(DisplaySlotIndex, history.shape.data(), DisplaySlot(), vertexCount, part)) return false;
    std::memcpy(history.shape.data(), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount);
    return true;
}

// Everything that must be true before a step is recorded or undone.
void Settle()
{
    Fit();
    NoticeOutsideWrites();
}

}  // namespace

void ClearEditHistory() { Reset(); }

void NoteShownShape()
{
    Settle();
    if (vertexCount <= 0) return;
    EditStep step;
    step.label = ShownHeadLabel;
    step.parts.emplace_back();
    if (TakeShownChange(&step.parts.back())) Push(std::move(step));
}

void RecordStroke(const char* tool, const int32_t* vertices, const Vec3f* after, int32_t count)
{
    Settle();
    if (vertexCount <= 0) return;
    EditStep step;
    step.label = tool;
    EditPart part;
    part.slot = DisplaySlotIndex;
    for (int32_t k = 0; k < count; k++) {
        const int32_t i = vertices[k];
        if (i < 0 || i >= vertexCount || SamePoint(history.shape[i], after[k])) continue;
        part.index.push_back(i);
        part.before.push_back(history.shape[i]);
        history.shape[i] = after[k];
    }
    // A stroke that moved nothing is a step all the same, with nothing to put back.
    if (!part.index.empty()) {
        part.index.shrink_to_fit();
        part.before.shrink_to_fit();
        step.parts.push_back(std::move(part));
    }
    Push(std::move(step));
}

void OpenEditStep(const char* label)
{
    NoteShownShape();
    history.open = EditStep();
    history.open.label = label;
    history.opened = 1;
}

void KeepBefore(int slot)
{
    if (vertexCount <= 0) return;
    const Vec3f* data = SlotData(slot);
    history.scratch.assign(data, data + vertexCount);
}

void RecordChange(int slot)
{
    if (!history.opened || vertexCount <= 0 || history.scratch.size() != (size_t)vertexCount) return;
    EditPart part;
    if (MakePart(slot, history.scratch.data(), SlotData(slot), vertexCount, &part))
        history.open.parts.push_back(std::move(part));
}

void CloseEditStep()
{
    if (!history.opened) return;
    history.opened = 0;
    std::memcpy(history.seen, poseVersion, sizeof history.seen);
    if (vertexCount <= 0) return;
    EditPart part;
    if (TakeShownChange(&part)) history.open.parts.push_back(std::move(part));
    if (!history.open.parts.empty()) Push(std::move(history.open));
    history.open = EditStep();
    // The scratch held a whole slot: give it back.
    std::vector<Vec3f>().swap(history.scratch);
}

UndoReport UndoLastEdit()
{
    UndoReport report = {nullptr, 0, 0, 0};
    Settle();
    if (vertexCount <= 0) return report;
    if (!history.steps.empty()) {
        EditStep step = std::move(history.steps.back());
        history.steps.pop_back();
        history.bytes -= step.bytes;
        bool neutralWritten = false;
        for (const EditPart& part : step.parts) {
            Vec3f* data = SlotData(part.slot);
            if (part.before.empty()) continue;
            if (part.index.empty())
                std::memcpy(data, part.before.data(), sizeof(Vec3f) * part.before.size());
            else
                for (size_t k = 0; k < part.index.size(); k++) data[part.index[k]] = part.before[k];
            if (part.slot == NeutralPart) neutralWritten = true;
            else if (part.slot != DisplaySlotIndex) PosesChanged(part.slot);
            if (part.slot >= 1 && part.slot <= 50) report.posesRestored = 1;
        }
        if (neutralWritten) PosesChanged(AllPoses);
        std::memcpy(history.seen, poseVersion, sizeof history.seen);
        report.label = step.label;
        report.slotsKept = step.slotsKept;
    } else if (std::memcmp(DisplaySlot(), history.shape.data(), sizeof(Vec3f) * (size_t)vertexCount) != 0) {
        // No step left, but another head is shown than the history began with.
        report.label = ShownHeadLabel;
    }
    // Whatever the step was, the head shown is the one from before it.
    std::memcpy(DisplaySlot(), history.shape.data(), sizeof(Vec3f) * (size_t)vertexCount);
    report.stepsLeft = (int32_t)history.steps.size();
    return report;
}

int32_t EditStepCount() { return (int32_t)history.steps.size(); }
size_t EditHistoryBytes() { return history.bytes; }
