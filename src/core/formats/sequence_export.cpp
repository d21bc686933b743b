#include "core/formats/sequence_export.h"

#include <cstdio>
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
    ShowStatusNow("saving %s.", name);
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
    for (int32_t f = FrameRange.startFrame; f <= FrameRange.endFrame; f++) {
        bool ok = false;
        why[0] = 0;
        if (!SequenceFrameName(name, f, fileName, sizeof fileName)) {
            snprintf(why, sizeof why, "Can't save %s: the name is too long", name);
            snprintf(fileName, sizeof fileName, "%s", name);
        } else {
            ShowStatusNow("saving %s.", fileName);
            FrameRange.currentFrame = f;
            visibleOnlyEval = 0;
            EvaluateFrame(f);
            ok = WriteLwobWithPoints(lwobTemplate, fileName, vertexCount, DisplaySlot(), why, sizeof why) > 0;
            written += ok;
        }
        if (progress && !progress(context, f, fileName, ok, why)) break;
    }
    visibleOnlyEval = 0;
    return written;
}

namespace {

struct WindowExport {
    ExportFrameHook showFrame;
    int32_t failed;
    char firstFailure[ReasonSize];
};

bool ShowFrameThenGoOn(void* context, int32_t, const char*, bool written, const char* why)
{
    WindowExport& e = *static_cast<WindowExport*>(context);
    if (!written && e.failed++ == 0) snprintf(e.firstFailure, sizeof e.firstFailure, "%s", why);
    if (e.showFrame) e.showFrame();
    return true;
}

}  // namespace

int32_t SaveModelSequence(const char* name, ExportFrameHook showFrame, char* why, size_t whySize)
{
    SayWhy(why, whySize, "%s", "");
    LwobTemplate lwobTemplate;
    char reason[ReasonSize];
    if (FrameRange.startFrame > FrameRange.endFrame) {
        SayWhy(why, whySize, "Can't save %s: the frame range %d to %d holds no frame to write", name,
               FrameRange.startFrame, FrameRange.endFrame);
        return 0;
    }
    if (!ReadLwobTemplate(templatePath, lwobTemplate, reason, sizeof reason)) {
        SayWhy(why, whySize, "Can't save %s: %s", name, reason);
        return 0;
    }
    static WindowExport e;
    e = WindowExport{showFrame, 0, ""};
    const int32_t written = WriteModelSequence(name, lwobTemplate, ShowFrameThenGoOn, &e);
    if (e.failed == 1)
        SayWhy(why, whySize, "%s", e.firstFailure);
    else if (e.failed > 1)
        SayWhy(why, whySize, "%d frames not saved: %s", e.failed, e.firstFailure);
    return written;
}
