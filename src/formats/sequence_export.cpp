/*
 * Writes the shown model, or one LWOB file per frame of FrameRange, each a copy of the template at
 * templatePath carrying the display slot's points. WriteModelSequence names each frame through
 * SequenceFrameName, evaluates that frame into the display slot, writes it, then calls a progress
 * hook that can stop the run. SaveModelSequence turns a plain per-frame hook into that progress
 * form by passing it through the context pointer.
 */
#include "formats/sequence_export.h"

#include <cstdio>
#include <string>

#include "anim/evaluate.h"
#include "base/status.h"
#include "formats/model_commands.h"
#include "formats/template_writer.h"
#include "mesh/mesh_store.h"
#include "base/frames.h"

int32_t SaveSingleModel(const char* name)
{
    ShowStatusNow("saving %s.", name);
    return WriteLwobFromTemplate(templatePath, name, vertexCount, DisplaySlot());
}

bool SequenceFrameName(const char* name, int32_t frame, char* out, size_t size)
{
    // The stem rule of pose sets: a "." in a folder name never cuts it, so a
    // sequence chosen in "my.shots/talk.lwo" stays in that folder.
    std::string stem(size, '\0');
    PoseSetStem(name, stem.data(), stem.size());
    const int n = snprintf(out, size, "%s.%04d.lwo", stem.c_str(), frame);
    // snprintf returns the length it wanted, so n >= size means the name was cut and the frame
    // must not be written under it.
    return n > 0 && (size_t)n < size;
}

int32_t WriteModelSequence(const char* name, ExportProgressHook progress, void* context)
{
    if (!templatePath[0]) return 0;
    int32_t written = 0;
    char fileName[4200];
    for (int32_t f = FrameRange.startFrame; f <= FrameRange.endFrame; f++) {
        bool ok = false;
        if (!SequenceFrameName(name, f, fileName, sizeof fileName)) {
            ShowStatusNow("Can't save %s: the name is too long", name);
            // The hook is still told about this frame, with ok false and the chosen name in place
            // of the frame's file name.
            snprintf(fileName, sizeof fileName, "%s", name);
        } else {
            ShowStatusNow("saving %s.", fileName);
            FrameRange.currentFrame = f;
            visibleOnlyEval = 0;
            EvaluateFrame(f);
            ok = WriteLwobFromTemplate(templatePath, fileName, vertexCount, DisplaySlot()) > 0;
            written += ok;
        }
        if (progress && !progress(context, f, fileName, ok)) break;
    }
    visibleOnlyEval = 0;
    return written;
}

static bool ShowFrameThenGoOn(void* context, int32_t, const char*, bool)
{
    // The context carries the function pointer itself, cast back here; returning true lets the
    // export run through every frame.
    const ExportFrameHook showFrame = reinterpret_cast<ExportFrameHook>(context);
    if (showFrame) showFrame();
    return true;
}

int32_t SaveModelSequence(const char* name, ExportFrameHook showFrame)
{
    if (!templatePath[0]) {
        ShowStatusNow("Can't save %s: no base model loaded", name);
        return 0;
    }
    return WriteModelSequence(name, ShowFrameThenGoOn, reinterpret_cast<void*>(showFrame));
}
