#include "core/formats/sequence_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/anim/evaluate.h"
#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/base/status.h"
#include "core/formats/model_commands.h"
#include "core/formats/template_writer.h"
#include "core/mesh/mesh_store.h"

int32_t SaveSingleModel(const char* name, char* why, size_t whySize)
{
    SetStatus("saving %s.", name);
    return WriteLwobFromTemplate(templatePath, name, vertexCount, DisplaySlot(), why, whySize);
}

bool SequenceFrameName(const char* name, int32_t frame, char* out, size_t size)
{
    // The stem rule of pose sets: a "." in a folder name never cuts it, so a
    // sequence chosen in "my.shots/talk.lwo" stays in that folder.
    std::string stem(size, '\0');
    PoseSetStem(name, stem.data(), stem.size());
    const int n = snprintf(out, size, "%s.%04d.lwo", stem.c_str(), frame);
    return n > 0 && (size_t)n < size;
}

int32_t WriteModelSequence(const char* name, LwobTemplate& lwobTemplate, ExportProgressHook progress,
                           void* context)
{
    int32_t written = 0;
    char fileName[4200];
    char why[ReasonSize];
    visibleOnlyEval = 0;
    // The frames are evaluated several at a time, each into its own copy of
    // the display slot (which gives the vertices that are not evaluated what
    // the slot holds), so the pose bank is read once for all of them; each
    // frame goes into the display slot when its file is written.
    const size_t V = (size_t)std::max(vertexCount, 0);
    std::unique_ptr<Vec3f[]> frames(new Vec3f[EvaluateFramesMost * V + 1]);
    Vec3f* outputs[EvaluateFramesMost];
    for (int i = 0; i < EvaluateFramesMost; i++) {
        outputs[i] = frames.get() + (size_t)i * V;
        if (V) memcpy(outputs[i], DisplaySlot(), sizeof(Vec3f) * V);
    }
    int32_t batch = FrameRange.startFrame, evaluatedTo = batch - 1, last = evaluatedTo;
    for (int32_t f = FrameRange.startFrame; f <= FrameRange.endFrame; f++) {
        bool ok = false;
        why[0] = 0;
        if (!SequenceFrameName(name, f, fileName, sizeof fileName)) {
            snprintf(why, sizeof why, "Can't save %s: the name is too long", name);
            snprintf(fileName, sizeof fileName, "%s", name);
        } else {
            SetStatus("saving %s.", fileName);
            if (f > evaluatedTo) {
                const int count = (int)std::min<int32_t>(EvaluateFramesMost, FrameRange.endFrame - f + 1);
                EvaluateFrames(f, count, outputs);
                batch = f;
                evaluatedTo = f + count - 1;
            }
            FrameRange.currentFrame = last = f;
            if (V) memcpy(DisplaySlot(), outputs[f - batch], sizeof(Vec3f) * V);
            ok = WriteLwobWithPoints(lwobTemplate, fileName, vertexCount, DisplaySlot(), why, sizeof why) > 0;
            written += ok;
        }
        if (progress && !progress(context, f, fileName, ok, why)) break;
    }
    // Stopped inside a batch: the frame on show gets its channel states and
    // segments back, as if it had been evaluated last.
    if (last != evaluatedTo && last >= FrameRange.startFrame) EvaluateFrame(last);
    visibleOnlyEval = 0;
    return written;
}

// Frame e.frame: its name, and the message that it is being saved.
static void AnnounceFrame(SequenceExport& e)
{
    e.nameFits = SequenceFrameName(e.name.c_str(), e.frame, e.fileName, sizeof e.fileName);
    if (e.nameFits) SetStatus("saving %s.", e.fileName);
}

void StartSequenceExport(SequenceExport& e, const char* name)
{
    e.name = name;
    e.written = e.failed = 0;
    e.firstFailure[0] = e.why[0] = 0;
    e.frame = FrameRange.endFrame + 1;
    e.templateRead = false;
    if (FrameRange.startFrame > FrameRange.endFrame) {
        SayWhy(e.why, sizeof e.why, "Can't save %s: the frame range %d to %d holds no frame to write", name,
               FrameRange.startFrame, FrameRange.endFrame);
        return;
    }
    char reason[ReasonSize];
    e.templateRead = ReadLwobTemplate(templatePath, e.lwobTemplate, reason, sizeof reason);
    if (!e.templateRead) {
        SayWhy(e.why, sizeof e.why, "Can't save %s: %s", name, reason);
        return;
    }
    e.frame = FrameRange.startFrame;
    if (e.frame <= FrameRange.endFrame) AnnounceFrame(e);
}

bool SequenceExportStep(SequenceExport& e)
{
    if (e.frame > FrameRange.endFrame) {
        if (e.templateRead) visibleOnlyEval = 0;
        return false;
    }
    char why[ReasonSize] = "";
    bool ok = false;
    if (!e.nameFits) {
        snprintf(why, sizeof why, "Can't save %s: the name is too long", e.name.c_str());
    } else {
        FrameRange.currentFrame = e.frame;
        visibleOnlyEval = 0;
        EvaluateFrame(e.frame);
        ok = WriteLwobWithPoints(e.lwobTemplate, e.fileName, vertexCount, DisplaySlot(), why, sizeof why) > 0;
    }
    e.written += ok;
    if (!ok && e.failed++ == 0) snprintf(e.firstFailure, sizeof e.firstFailure, "%s", why);
    if (e.failed == 1)
        SayWhy(e.why, sizeof e.why, "%s", e.firstFailure);
    else if (e.failed > 1)
        SayWhy(e.why, sizeof e.why, "%d frames not saved: %s", e.failed, e.firstFailure);
    if (++e.frame <= FrameRange.endFrame) AnnounceFrame(e);
    return true;
}

int32_t SaveModelSequence(const char* name, char* why, size_t whySize)
{
    std::unique_ptr<SequenceExport> e(new SequenceExport);
    StartSequenceExport(*e, name);
    while (SequenceExportStep(*e)) {
    }
    SayWhy(why, whySize, "%s", e->why);
    return e->written;
}
