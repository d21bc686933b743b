// Model sequence and single-model export: the animation delivered to a
// renderer as one LWOB file per frame, or the shape shown as one file. Both
// write through the template writer, so every file is the base model with
// moved points.
//
// Neither draws. The window's commands run the dialog, FullRedraw and
// RebuildKeyLists before, show each frame as it is written, and show the head
// filled in both buffers after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/base/reasons.h"
#include "core/formats/template_writer.h"

// Writes the display slot to name through the template file ("saving %s." on
// the status line). Returns the points written, 0 when nothing was written
// (why says why).
int32_t SaveSingleModel(const char* name, char* why, size_t whySize);

// Writes stem.NNNN.lwo for every frame from startFrame to endFrame, both
// included, each evaluated with EvaluateFrame over every vertex ("saving
// NAME." on the status line before each); the stem is name cut at the first
// ".", newline or tab of the file's own name. Writes through the template
// file. A frame that cannot be written is skipped and the export goes on;
// why then tells how many were not written and the first reason; a range
// that runs backwards writes nothing and says so. Leaves endFrame current and
// visibleOnlyEval 0. Returns the files written.
int32_t SaveModelSequence(const char* name, char* why, size_t whySize);

// SaveModelSequence as steps, so the window shows each frame and its message
// as it goes: StartSequenceExport reads the template and announces the first
// frame; each SequenceExportStep writes the frame announced (which the
// display slot then holds) and announces the next, and returns false (doing
// nothing else) once every frame is done. written and why are
// SaveModelSequence's, once the steps are over.
struct SequenceExport {
    std::string name;
    LwobTemplate lwobTemplate;
    bool templateRead;
    int32_t frame;
    char fileName[4200];
    bool nameFits;
    int32_t written;
    int32_t failed;
    char firstFailure[ReasonSize];
    char why[ReasonSize];
};
void StartSequenceExport(SequenceExport& e, const char* name);
bool SequenceExportStep(SequenceExport& e);

// Told about each frame after its file was written (written true) or not
// (why says why). Returning false ends the export at that frame.
typedef bool (*ExportProgressHook)(void* context, int32_t frame, const char* fileName, bool written,
                                   const char* why);

// The export loop itself, writing through the given template. Returns the
// files written.
int32_t WriteModelSequence(const char* name, LwobTemplate& lwobTemplate, ExportProgressHook progress,
                           void* context);

// The name of frame f of the sequence for a chosen name: "%s.%04d.lwo".
// Returns false when it does not fit in size bytes.
bool SequenceFrameName(const char* name, int32_t frame, char* out, size_t size);
