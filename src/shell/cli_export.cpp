// tavrin export: a model, a pose set and a scene turned into one LWOB file per
// frame, exactly as PUT "Model sequence" writes them.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "anim/phoneme_tracks.h"
#include "base/reasons.h"
#include "base/status.h"
#include "formats/model_commands.h"
#include "formats/sequence_export.h"
#include "formats/template_writer.h"
#include "mesh/mesh_store.h"
#include "playback/transport.h"
#include "scene/scene_file.h"
#include "shell/command_line.h"

namespace {

// Runs the export subcommand. Arguments are parsed first, and a bad one ends the run with status
// 2. The model is then loaded and its file read again as an LWOB template; the pose set and the
// scene follow when given, and a --range overrides the scene's range. The output folder is
// checked, the key lists are rebuilt, and WriteModelSequence is run with OnFrame as its callback.
// One Progress, passed as the callback's context, counts frames, draws the progress and keeps the
// first failure. Any load or write failure returns 1; success and --help return 0.
const char* const exportUsage =
    "usage: tavrin export --model HEAD.lwo [--poses POSE.lwo] [--scene FILE.scene]\n"
    "                     [--range START END] --out NAME.lwo\n";

// The format must use exactly one %s, which is filled with detail; the usage text follows it.
int UsageError(const char* format, const char* detail)
{
    fprintf(stderr, "tavrin export: ");
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n%s", exportUsage);
    return 2;
}

// Accepts only a whole decimal number inside [low, high]. "12x", "" and values beyond long (errno
// set) all fail, and so does "0" when low is 1.
bool ParseFrame(const char* text, long low, long high, int32_t& out)
{
    char* end = nullptr;
    errno = 0;
    const long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < low || v > high) return false;
    out = (int32_t)v;
    return true;
}

// A monotonic clock, so that changes to the wall clock cannot bend the frames/s figure.
double Seconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Shared by OnFrame and RunExportCommand through the callback context. An empty failure means that
// no frame has failed.
struct Progress {
    int32_t total;
    int32_t done;
    double started;
    double lastDrawn;
    bool terminal;
    char failure[ReasonSize];
};

void DrawProgress(Progress& p, bool last)
{
    const double now = Seconds();
    // When no time has passed yet, the rate is 0, which avoids a division by zero.
    const double rate = now > p.started ? p.done / (now - p.started) : 0.0;
    if (p.terminal) {
        // The bar is redrawn at most once every 0.1 s, except on the final call.
        if (!last && now - p.lastDrawn < 0.1) return;
        p.lastDrawn = now;
        const int width = 30;
        // For example, 50 of 200 frames gives 30*50/200 = 7 '#'. A total of 0 draws a full bar.
        // The multiplication is done in long long so that it cannot overflow.
        const int filled = p.total ? (int)((long long)width * p.done / p.total) : width;
        char bar[width + 1];
        for (int i = 0; i < width; i++) bar[i] = i < filled ? '#' : '.';
        bar[width] = 0;
        fprintf(stderr, "\r[%s] %d/%d frames  %.1f frames/s ", bar, p.done, p.total, rate);
        if (last) fputc('\n', stderr);
    } else if (p.done % 100 == 0 || last) {
        // At 300 frames, the every-100 line has already given this count.
        if (last && p.done % 100 == 0 && p.done) return;   // already said
        fprintf(stderr, "tavrin: %d/%d frames written (%.1f frames/s)\n", p.done, p.total, rate);
    }
    fflush(stderr);
}

// When a frame was not written, its reason is kept in failure and the callback returns false.
// RunExportCommand checks failure after the sequence.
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

}  // namespace

int RunExportCommand(int argc, char** argv)
{
    const char* model = nullptr;
    const char* poses = nullptr;
    const char* scene = nullptr;
    const char* out = nullptr;
    const char* rangeText[2] = {nullptr, nullptr};
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        // Options that take one file name share this path. When an option repeats, its last value
        // wins.
        const char** target = !strcmp(a, "--model") ? &model
                              : !strcmp(a, "--poses") ? &poses
                              : !strcmp(a, "--scene") ? &scene
                              : !strcmp(a, "--out")   ? &out
                                                      : nullptr;
        if (target) {
            if (i + 1 >= argc) return UsageError("%s needs a file name", a);
            *target = argv[++i];
        } else if (!strcmp(a, "--range")) {
            if (i + 2 >= argc) return UsageError("%s needs START and END", a);
            rangeText[0] = argv[++i];
            rangeText[1] = argv[++i];
        } else if (!strcmp(a, "--help") || !strcmp(a, "-h")) {
            fputs(exportUsage, stdout);
            return 0;
        } else {
            return UsageError("unknown argument '%s'", a);
        }
    }
    if (!model) return UsageError("%s", "--model is required");
    if (!out) return UsageError("%s", "--out is required");
    if (!out[0] || !model[0]) return UsageError("%s", "empty file name");
    int32_t start = 0, end = 0;
    if (rangeText[0]) {
        // "10 5" fails because START is above END, and "0" or "10000" fails on range.
        if (!ParseFrame(rangeText[0], 1, 9999, start) || !ParseFrame(rangeText[1], 1, 9999, end) || start > end)
            return UsageError("--range needs two frames 1 to 9999, START not above END (got '%s')",
                              (std::string(rangeText[0]) + " " + rangeText[1]).c_str());
    }

    statusQuiet = 1;
    char why[ReasonSize];
    if (LoadModel(model, nullptr, why, sizeof why) == ModelNotLoaded) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }
    // The frames are written from the model's own bytes, held in memory: no
    // copy on disk to leave behind or to share with a window.
    LwobTemplate lwobTemplate;
    if (!ReadLwobTemplate(model, lwobTemplate, why, sizeof why)) {
        fprintf(stderr, "tavrin: Can't read %s: %s\n", model, why);
        return 1;
    }
    if (poses) {
        snprintf(posePath, sizeof posePath, "%s", poses);
        const int32_t read = LoadPoseSet(poses);
        if (read == 0) {
            fprintf(stderr, "tavrin: can't read any file of the pose set of %s\n", poses);
            return 1;
        }
        if (read < PoseSetSize)
            fprintf(stderr, "tavrin: warning: %d of %d pose files missing; each repeats the pose before it\n",
                    PoseSetSize - read, PoseSetSize);
    }
    if (scene) {
        std::unique_ptr<Scene> read(new Scene);
        SceneFromProgram(*read);
        if (!ReadScene(scene, *read, why, sizeof why)) {
            fprintf(stderr, "tavrin: Can't read %s: %s\n", scene, why);
            return 1;
        }
        SceneIntoProgram(*read);
    }
    // Applied after the scene, so the command line wins over the scene's range.
    if (rangeText[0]) {
        FrameRange.startFrame = start;
        FrameRange.endFrame = end;
    }

    // Say at once when the output folder cannot take the files, rather than
    // after the first frame has been evaluated.
    char first[4200];
    // Fails when the name of the start frame does not fit into first.
    if (!SequenceFrameName(out, FrameRange.startFrame, first, sizeof first)) {
        fprintf(stderr, "tavrin: the output name %s is too long\n", out);
        return 1;
    }
    std::string folder(first);
    const size_t slash = folder.rfind('/');
    // A name without a slash gives ".", and one whose only slash is the leading one gives "/".
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    struct stat st;
    // Cleared so that a folder that stats but is not a directory reports ENOTDIR instead of an old
    // errno.
    errno = 0;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(folder.c_str(), W_OK | X_OK) != 0) {
        const int error = errno ? errno : ENOTDIR;
        fprintf(stderr, "tavrin: Can't write %s: %s\n", first, strerror(error));
        return 1;
    }

    // ReadScene does not rebuild the key lists, so they are rebuilt here before any frame is
    // written.
    RebuildKeyLists();
    Progress progress{};
    // An end below the start gives 0 frames.
    progress.total = FrameRange.endFrame >= FrameRange.startFrame ? FrameRange.endFrame - FrameRange.startFrame + 1 : 0;
    progress.started = Seconds();
    progress.terminal = isatty(2);
    WriteModelSequence(out, lwobTemplate, OnFrame, &progress);
    if (progress.failure[0]) {
        // Ends the line of the partly drawn bar.
        if (progress.terminal) fputc('\n', stderr);
        fprintf(stderr, "tavrin: %s\n", progress.failure);
        return 1;
    }
    DrawProgress(progress, true);
    char last[4200];
    SequenceFrameName(out, FrameRange.endFrame, last, sizeof last);
    if (progress.done > 0) fprintf(stderr, "tavrin: wrote %s to %s\n", first, last);
    return 0;
}
