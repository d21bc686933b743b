#include "core/sculpt/edit_history.h"

#include <cstring>
#include <deque>
#include <vector>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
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

// One frame of a track, or a run of frames of a channel, holding the values
// of the other side of the step: before it while it can be undone, after it
// while it can be redone. Undo and redo swap them with the program's.
struct KeyChange {
    int32_t track;     // 0 or 1
    int32_t frame;
    int32_t pose;
};
struct ChannelChange {
    int32_t channel;
    int32_t enabled;
    int32_t links[4];
    int32_t first;                 // frame of x[0] and y[0]
    std::vector<float> x, y;
};

struct EditStep {
    const char* label = "";
    std::vector<EditPart> parts;
    int32_t slotsKept = 0;
    size_t bytes = 0;
    // A change of the animation: the keys and samples, and the current
    // frame before and after it. Undone or redone, the frame is evaluated
    // again, except that undo shows shownBefore when the head shown before
    // was not a frame (a sculpted shape).
    int32_t animation = 0;
    std::vector<KeyChange> keys;
    std::vector<ChannelChange> channels;
    int32_t frameBefore = 0, frameAfter = 0;
    int32_t shapeWasFrame = 0;
    std::vector<Vec3f> shownBefore;
    size_t Bytes() const
    {
        size_t b = keys.size() * sizeof(KeyChange) + shownBefore.size() * sizeof(Vec3f);
        for (const ChannelChange& c : channels) b += sizeof c + (c.x.size() + c.y.size()) * sizeof(float);
        for (const EditPart& part : parts) b += part.Bytes();
        return b;
    }
};

// The tracks and channels as a change of the animation found them.
struct AnimationBefore {
    int32_t tracks[2][TrackFrameCount];
    PerformanceChannel channels[ChannelCount];
};

// Lives from one model load to the next.
struct History {
    std::deque<EditStep> steps;
    std::deque<EditStep> redo;           // newest undone last; a new step forgets them
    size_t bytes = 0;                    // of both
    std::vector<Vec3f> shape;            // the display as the history last left it
    // The shape is a frame as the animation gives it (a change of the
    // animation left it): a head shown over it instead loses no work, so it
    // is taken as it is rather than kept as a step of its own.
    int32_t shapeIsFrame = 0;
    int32_t vertexCount = -1;            // the model the steps belong to
    uint32_t seen[PoseSlotCount] = {};   // poseVersion after the history's own last write
    int32_t droppedSaid = 0;
    EditStep open;
    int32_t opened = 0;
    std::vector<Vec3f> scratch;          // a slot before the command rewrites it
    EditStep animation;                  // the change of the animation that is open
    int32_t animationOpened = 0;
};

History history;
AnimationBefore animationBefore;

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
    history.redo.clear();
    history.bytes = 0;
    history.shapeIsFrame = 0;
    history.animation = EditStep();
    history.animationOpened = 0;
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
        for (std::deque<EditStep>* stack : {&history.steps, &history.redo})
        for (EditStep& step : *stack) {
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

void ForgetRedo()
{
    for (const EditStep& step : history.redo) history.bytes -= step.bytes;
    history.redo.clear();
}

void Push(EditStep&& step)
{
    ForgetRedo();
    step.bytes = step.Bytes();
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

void CloseAnimationStep();

// Everything that must be true before a step is recorded or undone.
void Settle()
{
    CloseAnimationStep();
    Fit();
    NoticeOutsideWrites();
}

// Where the channels differ from what they were, as changes holding the old values.
void FindChannelChanges(EditStep& step)
{
    for (int c = 0; c < ChannelCount; c++) {
        const PerformanceChannel& was = animationBefore.channels[c];
        const PerformanceChannel& now = PerformanceChannels[c];
        if (std::memcmp(&was, &now, sizeof was) == 0) continue;
        ChannelChange change;
        change.channel = c;
        change.enabled = was.enabled;
        std::memcpy(change.links, was.links, sizeof change.links);
        int32_t first = ChannelFrameCount, last = -1;
        for (int32_t f = 0; f < ChannelFrameCount; f++)
            if (std::memcmp(&was.x[f], &now.x[f], sizeof(float)) || std::memcmp(&was.y[f], &now.y[f], sizeof(float))) {
                if (first > f) first = f;
                last = f;
            }
        change.first = first <= last ? first : 0;
        if (first <= last) {
            change.x.assign(was.x + first, was.x + last + 1);
            change.y.assign(was.y + first, was.y + last + 1);
        }
        step.channels.push_back(std::move(change));
    }
}

void CloseAnimationStep()
{
    if (!history.animationOpened) return;
    history.animationOpened = 0;
    EditStep step = std::move(history.animation);
    history.animation = EditStep();
    for (int32_t t = 0; t < 2; t++)
        for (int32_t f = 0; f < TrackFrameCount; f++)
            if (animationBefore.tracks[t][f] != PhonemeTrack[t][f]) step.keys.push_back({t, f, animationBefore.tracks[t][f]});
    FindChannelChanges(step);
    if (step.keys.empty() && step.channels.empty()) return;
    step.animation = 1;
    step.frameAfter = FrameRange.currentFrame;
    if (!step.shapeWasFrame) step.shownBefore.assign(history.shape.begin(), history.shape.end());
    if (vertexCount > 0 && history.shape.size() == (size_t)vertexCount) {
        std::memcpy(history.shape.data(), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount);
        history.shapeIsFrame = 1;
    }
    Push(std::move(step));
}

// Shows the current frame with the keys and samples as they are now, every
// vertex of it, and takes it as the history's shape.
void ShowFrameAsShape()
{
    const int32_t onlyVisible = visibleOnlyEval;
    visibleOnlyEval = 0;
    RebuildKeyLists();
    visibleOnlyEval = onlyVisible;
    if (vertexCount > 0) std::memcpy(history.shape.data(), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount);
    history.shapeIsFrame = 1;
}

// Swaps what a step holds with what the program holds: undo and redo alike.
// Returns true when a pose slot 1..50 was written.
bool SwapStep(EditStep& step, bool undoing)
{
    for (KeyChange& k : step.keys) std::swap(k.pose, PhonemeTrack[k.track][k.frame]);
    for (ChannelChange& c : step.channels) {
        PerformanceChannel& ch = PerformanceChannels[c.channel];
        std::swap(c.enabled, ch.enabled);
        for (int k = 0; k < 4; k++) std::swap(c.links[k], ch.links[k]);
        std::swap_ranges(c.x.begin(), c.x.end(), ch.x + c.first);
        std::swap_ranges(c.y.begin(), c.y.end(), ch.y + c.first);
    }
    bool neutralWritten = false, posesWritten = false;
    if (vertexCount > 0) {
        for (EditPart& part : step.parts) {
            Vec3f* data = SlotData(part.slot);
            if (part.before.empty()) continue;
            if (part.index.empty())
                std::swap_ranges(part.before.begin(), part.before.end(), data);
            else
                for (size_t k = 0; k < part.index.size(); k++) std::swap(part.before[k], data[part.index[k]]);
            if (part.slot == NeutralPart) neutralWritten = true;
            else if (part.slot != DisplaySlotIndex) PosesChanged(part.slot);
            if (part.slot >= 1 && part.slot <= 50) posesWritten = true;
        }
        if (neutralWritten) PosesChanged(AllPoses);
        std::memcpy(history.seen, poseVersion, sizeof history.seen);
    }
    if (!step.animation) {
        history.shapeIsFrame = undoing ? step.shapeWasFrame : 0;
    } else {
        FrameRange.currentFrame = undoing ? step.frameBefore : step.frameAfter;
        ShowFrameAsShape();
        if (undoing && !step.shownBefore.empty() && step.shownBefore.size() == history.shape.size()) {
            history.shape = step.shownBefore;
            history.shapeIsFrame = 0;
        }
    }
    return posesWritten;
}

}  // namespace

void ClearEditHistory() { Reset(); }

void ShowReadFrame()
{
    Fit();
    if (history.steps.empty()) {
        ShowFrameAsShape();
        return;
    }
    RebuildKeyLists();
}

void NoteShownShape()
{
    Settle();
    if (vertexCount <= 0) return;
    if (history.shapeIsFrame) {
        std::memcpy(history.shape.data(), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount);
        return;
    }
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
    step.shapeWasFrame = history.shapeIsFrame;
    history.shapeIsFrame = 0;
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
    history.open.shapeWasFrame = history.shapeIsFrame;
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
    if (!history.open.parts.empty()) {
        history.shapeIsFrame = 0;
        Push(std::move(history.open));
    }
    history.open = EditStep();
    // The scratch held a whole slot: give it back.
    std::vector<Vec3f>().swap(history.scratch);
}

UndoReport UndoLastEdit()
{
    UndoReport report = {nullptr, 0, 0, 0};
    Settle();
    if (!history.steps.empty()) {
        EditStep step = std::move(history.steps.back());
        history.steps.pop_back();
        report.posesRestored = SwapStep(step, true);
        report.label = step.label;
        report.slotsKept = step.slotsKept;
        history.redo.push_back(std::move(step));
    } else if (vertexCount > 0 &&
               std::memcmp(DisplaySlot(), history.shape.data(), sizeof(Vec3f) * (size_t)vertexCount) != 0) {
        // No step left, but another head is shown than the history began with.
        report.label = ShownHeadLabel;
    }
    // Whatever the step was, the head shown is the one from before it.
    if (vertexCount > 0)
        std::memcpy(DisplaySlot(), history.shape.data(), sizeof(Vec3f) * (size_t)vertexCount);
    report.stepsLeft = (int32_t)history.steps.size();
    return report;
}

UndoReport RedoLastEdit()
{
    UndoReport report = {nullptr, 0, 0, 0};
    Settle();
    if (!history.redo.empty()) {
        EditStep step = std::move(history.redo.back());
        history.redo.pop_back();
        report.posesRestored = SwapStep(step, false);
        report.label = step.label;
        report.slotsKept = step.slotsKept;
        history.steps.push_back(std::move(step));
        if (vertexCount > 0)
            std::memcpy(DisplaySlot(), history.shape.data(), sizeof(Vec3f) * (size_t)vertexCount);
    }
    report.stepsLeft = (int32_t)history.redo.size();
    return report;
}

void OpenKeyStep(const char* label)
{
    NoteShownShape();
    history.animation = EditStep();
    history.animation.label = label;
    history.animation.frameBefore = FrameRange.currentFrame;
    history.animation.shapeWasFrame = history.shapeIsFrame || vertexCount <= 0;
    std::memcpy(animationBefore.tracks, PhonemeTrack, sizeof animationBefore.tracks);
    std::memcpy(animationBefore.channels, PerformanceChannels, sizeof animationBefore.channels);
    history.animationOpened = 1;
}

void CloseKeyStep()
{
    CloseAnimationStep();
}

int32_t RedoStepCount() { return (int32_t)history.redo.size(); }
int32_t EditStepCount() { return (int32_t)history.steps.size(); }
size_t EditHistoryBytes() { return history.bytes; }
