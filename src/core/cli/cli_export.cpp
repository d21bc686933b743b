// tavrin export: a model, a pose set and a scene turned into one LWOB file per
// frame, exactly as PUT "Model sequence" writes them.
//
// The export never replaces its own inputs, never leaves a half-written or
// temporary file behind (not even when stopped by a signal), and never reports
// success for a run that wrote nothing useful.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/output_rule.h"
#include "core/base/reasons.h"
#include "core/formats/gltf_export.h"
#include "core/formats/model_commands.h"
#include "core/formats/sequence_export.h"
#include "core/formats/template_writer.h"
#include "core/mesh/mesh_store.h"
#include "core/scene/scene_file.h"
#include "core/cli/command_line.h"

namespace {

bool ParseFrame(const char* text, long low, long high, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < low || v > high) return false;
    out = (int32_t)v;
    return true;
}

double Seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// [SECTION] Progress

struct Progress {
    int32_t total;
    int32_t done;
    double started;
    double lastDrawn;
    bool terminal;
    bool silent;   // stderr is gone: nothing more is drawn
    char failure[ReasonSize];
};

void Say(Progress& p, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Say(Progress& p, const char* format, ...)
{
    if (p.silent) return;
    va_list args;
    va_start(args, format);
    const int n = vfprintf(stderr, format, args);
    va_end(args);
    if (n < 0 || fflush(stderr) != 0) p.silent = true;
}

void DrawProgress(Progress& p, bool last)
{
    const double now = Seconds();
    const double rate = now > p.started ? p.done / (now - p.started) : 0.0;
    if (p.terminal) {
        if (!last && now - p.lastDrawn < 0.1) return;
        p.lastDrawn = now;
        const int width = 30;
        const int filled = p.total ? (int)((long long)width * p.done / p.total) : width;
        char bar[width + 1];
        for (int i = 0; i < width; i++) bar[i] = i < filled ? '#' : '.';
        bar[width] = 0;
        Say(p, "\r[%s] %d/%d frames  %.1f frames/s %s", bar, p.done, p.total, rate, last ? "\n" : "");
    } else if (p.done % 100 == 0 || last) {
        if (last && p.done % 100 == 0 && p.done) return;   // already said
        Say(p, "tavrin: %d/%d frames written (%.1f frames/s)\n", p.done, p.total, rate);
    }
}

bool OnFrame(void* context, int32_t, const char*, bool written, const char* why)
{
    Progress& p = *static_cast<Progress*>(context);
    if (!written) {
        snprintf(p.failure, sizeof p.failure, "%s", why);
        return false;
    }
    p.done++;
    DrawProgress(p, false);
    return true;
}

// LoadPoseSet for a glTF file alone: each pose goes from its file into one
// of two buffers (a pose may take points from the one before) and from there
// into the draft, so the pose bank is never filled.
PoseSetReport StreamPoseSetIntoGltf(const char* poses, GltfDraft* draft)
{
    std::string stem(strlen(poses) + 1, '\0');
    PoseSetStem(poses, stem.data(), stem.size(), StemForReading);
    stem.resize(strlen(stem.c_str()));
    const std::unique_ptr<Vec3f[]> buffers[2] = {std::unique_ptr<Vec3f[]>(new Vec3f[(size_t)vertexCount]),
                                                 std::unique_ptr<Vec3f[]>(new Vec3f[(size_t)vertexCount])};
    PoseSetReport report = {};
    const Vec3f* before = DisplaySlot();
    for (int p = 1; p <= PoseSetSize; p++) {
        Vec3f* pose = buffers[p % 2].get();
        ReadSetPose(stem.c_str(), p, pose, before, &report);
        AddGltfTarget(draft, p, pose);
        before = pose;
    }
    return report;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string OwnNameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const OptionSpec exportOptions[] = {
    {"--model", 1, "a file name, HEAD.lwo"},
    {"--poses", 1, "a file name, POSE.lwo"},
    {"--scene", 1, "a file name, FILE.scene"},
    {"--range", 2, "two numbers, START and END"},
    {"--out", 1, "a file name, NAME.lwo"},
    {"--gltf", 1, "a file name, NAME.glb"},
    {"--step", 0, ""},
};

}  // namespace

static int RunExportCommand(const Arguments& arguments)
{
    const char* model = arguments.Value("--model");
    const char* poses = arguments.Value("--poses");
    const char* scene = arguments.Value("--scene");
    const char* out = arguments.Value("--out");
    const char* gltf = arguments.Value("--gltf");
    const bool step = arguments.Has("--step");
    const char* rangeText[2] = {arguments.Value("--range", 0), arguments.Value("--range", 1)};
    if (!model && !scene) return UsageError(exportCommand, "%s", "give --model, or a --scene that names its model");
    if (!out && !gltf) return UsageError(exportCommand, "%s", "give --out NAME.lwo, --gltf NAME.glb, or both");
    if ((out && !out[0]) || (gltf && !gltf[0]) || (model && !model[0]) || (scene && !scene[0]))
        return UsageError(exportCommand, "%s", "empty file name");
    if (step && !gltf) return UsageError(exportCommand, "%s", "--step goes with --gltf");
    // Without a scene there is no range to take: 9,999 frames of the bare
    // model are never what was meant.
    if (!scene && !rangeText[0]) return UsageError(exportCommand, "%s", "give --scene, --range START END, or both");
    int32_t start = 0, end = 0;
    if (rangeText[0]) {
        if (!ParseFrame(rangeText[0], 1, 9999, start) || !ParseFrame(rangeText[1], 1, 9999, end) || start > end)
            return UsageError(exportCommand, "--range needs two frames 1 to 9999, START not above END (got '%s')",
                              (std::string(rangeText[0]) + " " + rangeText[1]).c_str());
    }
    if (out) {
        char stem[4096];
        PoseSetStem(out, stem, sizeof stem);
        // "dir/" or "." would write hidden files named ".0001.lwo" or "..0001.lwo".
        if (OwnNameOf(stem).find_first_not_of('.') == std::string::npos)
            return UsageError(exportCommand, "--out needs a file name, not a folder (got '%s')", out);
    }

    StopCleanlyOnSignals();
    char why[ReasonSize];
    // The scene is read first: it may name the model and the poses.
    std::unique_ptr<Scene> read;
    if (scene) {
        read.reset(new Scene);
        SceneFromProgram(*read);
        if (!ReadScene(scene, *read, why, sizeof why)) {
            fprintf(stderr, "tavrin: Can't read %s: %s\n", scene, why);
            return 1;
        }
        if (!model) {
            if (!read->modelFile[0]) {
                fprintf(stderr, "tavrin: %s names no model: give --model HEAD.lwo\n", scene);
                return 1;
            }
            model = read->modelFile;
            fprintf(stderr, "tavrin: the model of %s: %s\n", scene, model);
        }
        if (!poses && read->poseFile[0]) {
            poses = read->poseFile;
            fprintf(stderr, "tavrin: the poses of %s: %s\n", scene, poses);
        }
    }
    // A glTF file alone is made while the pose files are read: no frame is
    // evaluated, so the pose bank is neither filled nor read. Otherwise a
    // pose set fills every pose slot itself.
    const bool streamPoses = gltf && !out;
    if (LoadModel(model, nullptr, why, sizeof why, streamPoses || poses) == ModelNotLoaded) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }
    char draftWhy[ReasonSize] = "";
    std::unique_ptr<GltfDraft, void (*)(GltfDraft*)> draft(
        streamPoses ? BeginGltfAnimation(gltf, draftWhy, sizeof draftWhy) : nullptr, ReleaseGltfDraft);
    // The frames are written from the model's own bytes, held in memory: no
    // copy on disk to leave behind or to share with a window.
    LwobTemplate lwobTemplate;
    if (out && !ReadLwobTemplate(model, lwobTemplate, why, sizeof why)) {
        fprintf(stderr, "tavrin: Can't read %s: %s\n", model, why);
        return 1;
    }
    if (poses) {
        snprintf(posePath, sizeof posePath, "%.255s", poses);
        PoseSetReport report;
        if (streamPoses)
            report = StreamPoseSetIntoGltf(poses, draft.get());
        else
            LoadPoseSet(poses, &report);
        if (report.read == 0) {
            fprintf(stderr, "tavrin: can't read any file of the pose set of %s\n", poses);
            return 1;
        }
        if (report.missing > 0)
            fprintf(stderr, "tavrin: warning: %d of %d pose files missing; each repeats the pose before it\n",
                    report.missing, (int)PoseSetSize);
        if (report.unreadable == 1)
            fprintf(stderr, "tavrin: warning: can't read %s; it repeats the pose before it\n",
                    report.firstUnreadable.c_str());
        if (report.unreadable > 1)
            fprintf(stderr, "tavrin: warning: %d of %d pose files unreadable, the first %s; each repeats the pose "
                            "before it\n",
                    report.unreadable, (int)PoseSetSize, report.firstUnreadable.c_str());
        // Poses of another model move the wrong points: every frame would be
        // garbage, so nothing is written.
        if (report.otherPointCount > 0) {
            fprintf(stderr, "tavrin: %d with another point count: the pose set of %s is not for %s (%d points)\n",
                    report.otherPointCount, poses, model, vertexCount);
            return 1;
        }
    }
    if (read) SceneIntoProgram(*read);
    if (rangeText[0]) {
        FrameRange.startFrame = start;
        FrameRange.endFrame = end;
    } else if (FrameRange.startFrame > FrameRange.endFrame) {
        fprintf(stderr, "tavrin: the range of %s runs backwards (%d to %d): give --range START END\n", scene,
                FrameRange.startFrame, FrameRange.endFrame);
        return 1;
    }

    // Every output name, checked before anything is written: none may be one
    // of the inputs, nor two of them one file, under any spelling.
    std::vector<std::string> outputs;
    std::vector<NamedFile> written;
    char name[4200];
    for (int32_t f = FrameRange.startFrame; out && f <= FrameRange.endFrame; f++) {
        if (!SequenceFrameName(out, f, name, sizeof name)) {
            fprintf(stderr, "tavrin: the output name %s is too long\n", out);
            return 1;
        }
        outputs.push_back(name);
        written.push_back({name, "frame " + std::to_string(f) + " of " + out});
    }
    if (gltf) written.push_back({gltf, "the glTF file"});
    std::vector<NamedFile> inputs = {{model, "the input"}};
    if (poses)
        for (const std::string& poseFile : PoseSetFileNames(poses)) inputs.push_back({poseFile, "the input"});
    if (scene) inputs.push_back({scene, "the input"});
    if (!OutputsMayBeWritten(written, inputs, OutputAsGiven, why, sizeof why)) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }

    // Say at once when the output folder cannot take the files, rather than
    // after the first frame has been evaluated.
    std::vector<std::string> firstOutputs;
    if (out) firstOutputs.push_back(outputs.front());
    if (gltf) firstOutputs.push_back(gltf);
    for (const std::string& first : firstOutputs) {
        const std::string folder = FolderOf(first);
        struct stat st;
        // A pipe or a device is written into, whatever its folder allows.
        if (stat(first.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
        errno = 0;
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0) {
            const int error = errno ? errno : ENOTDIR;
            fprintf(stderr, "tavrin: Can't write %s: %s\n", first.c_str(), strerror(error));
            return 1;
        }
    }
    if (streamPoses)
        RebuildKeyListsOnly();
    else
        RebuildKeyLists();
    if (gltf) {
        GltfFigures figures;
        const GltfInterpolation interpolation = step ? GltfStep : GltfLinear;
        const bool saved = !streamPoses ? SaveGltfAnimation(gltf, interpolation, &figures, why, sizeof why)
                           : draft      ? FinishGltfAnimation(draft.release(), interpolation, &figures, why, sizeof why)
                                        : (snprintf(why, sizeof why, "%s", draftWhy), false);
        if (!saved) {
            fprintf(stderr, "tavrin: %s\n", why);
            return 1;
        }
        if (figures.targets == 0)
            fprintf(stderr, "tavrin: wrote %s: %d triangles; no pose moves the head, so it holds no animation\n",
                    gltf, figures.triangles);
        else
            fprintf(stderr,
                    "tavrin: wrote %s: %d triangles, %d morph targets (%d of them sparse), frames %d to %d, %.1f MB\n",
                    gltf, figures.triangles, figures.targets, figures.sparseTargets, FrameRange.startFrame,
                    FrameRange.endFrame, (double)figures.bytes / (1024.0 * 1024.0));
    }
    if (!out) return 0;

    Progress progress{};
    progress.total = (int32_t)outputs.size();
    progress.terminal = isatty(2);
    const double megabytes = (double)lwobTemplate.bytes.size() * progress.total / (1024.0 * 1024.0);
    Say(progress, "tavrin: writing %d frames of %zu bytes (%.1f MB): %s to %s\n", progress.total,
        lwobTemplate.bytes.size(), megabytes, outputs.front().c_str(), outputs.back().c_str());
    progress.started = Seconds();
    WriteModelSequence(out, lwobTemplate, OnFrame, &progress);
    if (progress.failure[0]) {
        if (progress.terminal) Say(progress, "\n");
        fprintf(stderr, "tavrin: %s\n", progress.failure);
        return 1;
    }
    DrawProgress(progress, true);
    if (progress.done > 0) Say(progress, "tavrin: wrote %s to %s\n", outputs.front().c_str(), outputs.back().c_str());
    return 0;
}

const CommandSpec exportCommand = {
    "export",
    "export [--model HEAD.lwo] [--poses POSE.lwo] [--scene FILE.scene]\n"
    "[--range START END] [--out NAME.lwo] [--gltf NAME.glb [--step]]",
    "write NAME.NNNN.lwo for every frame of the range,\nor the whole animation as one glTF file; the model\nand poses default to those the scene names",
    "  the frames are the scene's range, or START to END when --range is given\n"
    "  without --model or --poses, the model and poses the scene names are used\n"
    "  --out writes NAME.NNNN.lwo for every frame; --gltf writes the whole animation\n"
    "  as one binary glTF file, its weights blended between frames or, with --step,\n"
    "  held from frame to frame\n",
    exportOptions,
    sizeof exportOptions / sizeof exportOptions[0],
    nullptr,
    RunExportCommand,
};
