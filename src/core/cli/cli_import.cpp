// tavrin import-breakdown: a lip-sync breakdown put onto a phoneme track of a
// scene, as GET "Breakdown" puts it onto the window's active track.
//
// The scene is written whole or not at all, never over one of the inputs, and
// a breakdown with any fault writes nothing.
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/output_rule.h"
#include "core/base/reasons.h"
#include "core/formats/breakdown.h"
#include "core/scene/scene_file.h"
#include "core/cli/command_line.h"

namespace {

// The user's file first, then --map over it: each entry of --map wins.
bool LoadMouthShapes(const char* mapFile, MouthShapeMap& map, char* why, size_t whySize)
{
    if (!LoadUserMouthShapes(map, why, whySize)) return false;
    if (!mapFile) return true;
    std::unique_ptr<MouthShapeMap> extra(new MouthShapeMap);
    if (!ReadMouthShapeFile(mapFile, *extra, why, whySize)) return false;
    for (int32_t i = 0; i < extra->count; i++)
        if (!SetMouthShape(map, extra->names[i], extra->poses[i])) {
            SayWhy(why, whySize, "%s and %s name more than %d mouth shapes together", UserMouthShapeFile().c_str(),
                   mapFile, (int)MaxMouthShapeEntries);
            return false;
        }
    return true;
}

}  // namespace

static int RunImportBreakdownCommand(const Arguments& arguments)
{
    const char* breakdown = arguments.operand;
    const char* out = arguments.Value("--out");
    const char* scene = arguments.Value("--scene");
    const char* mapFile = arguments.Value("--map");
    const char* trackText = arguments.Value("--track");
    if (!out) return UsageError(importBreakdownCommand, "%s", "--out is required");
    if (!breakdown[0] || !out[0] || (scene && !scene[0]) || (mapFile && !mapFile[0]))
        return UsageError(importBreakdownCommand, "%s", "empty file name");
    int track = 1;
    if (trackText) {
        if (strcmp(trackText, "1") && strcmp(trackText, "2"))
            return UsageError(importBreakdownCommand, "--track is 1 or 2 (got '%s')", trackText);
        track = trackText[0] - '0';
    }

    // Nothing is read into the program before every input has been checked,
    // and the output may be none of them.
    char why[ReasonSize];
    std::vector<NamedFile> inputs = {{breakdown, "the input"}};
    if (scene) inputs.push_back({scene, "the input"});
    if (mapFile) inputs.push_back({mapFile, "the input"});
    if (!OutputsMayBeWritten({{out, "the scene"}}, inputs, OutputAsGiven, why, sizeof why)) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }

    std::unique_ptr<MouthShapeMap> map(new MouthShapeMap);
    if (!LoadMouthShapes(mapFile, *map, why, sizeof why)) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }
    std::unique_ptr<Scene> read(new Scene);
    SceneFromProgram(*read);
    if (scene) {
        if (!ReadScene(scene, *read, why, sizeof why)) {
            fprintf(stderr, "tavrin: Can't read %s: %s\n", scene, why);
            return 1;
        }
        SceneIntoProgram(*read);
    }
    Breakdown keys;
    if (!ImportBreakdown(breakdown, breakdown, track, map.get(), keys, why, sizeof why)) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }
    const int32_t first = keys.keys.front().frame, last = keys.keys.back().frame;
    // The scene stores frames up to its end frame: a new scene ends with the
    // breakdown, and one that ends too early is lengthened so no key is lost.
    if (!scene) {
        FrameRange.startFrame = 1;
        FrameRange.endFrame = last > 2 ? last : 2;
    } else if (FrameRange.endFrame < last) {
        fprintf(stderr, "tavrin: the end frame goes from %d to %d, the last key of %s\n", FrameRange.endFrame, last,
                breakdown);
        FrameRange.endFrame = last;
    }
    std::unique_ptr<Scene> written(new Scene);
    SceneForWriting(*written);
    // The files the scene names stay named, found from the new scene's folder.
    if (scene) {
        memcpy(written->modelFile, read->modelFile, sizeof written->modelFile);
        memcpy(written->poseFile, read->poseFile, sizeof written->poseFile);
        memcpy(written->soundFile, read->soundFile, sizeof written->soundFile);
    }
    if (const int error = WriteScene(out, *written)) {
        fprintf(stderr, "tavrin: Can't write %s: %s\n", out, strerror(error));
        return 1;
    }
    printf("%zu keys from %s on track %d, frames %d to %d\n", keys.keys.size(), breakdown, track, first, last);
    return 0;
}

static const OptionSpec importOptions[] = {
    {"--out", 1, "a file name, OUT.scene"},
    {"--scene", 1, "a file name, IN.scene"},
    {"--map", 1, "a file name"},
    {"--track", 1, "a track, 1 or 2"},
};

const CommandSpec importBreakdownCommand = {
    "import-breakdown",
    "import-breakdown BREAKDOWN --out OUT.scene [--scene IN.scene] [--map FILE]\n[--track 1|2]",
    "put a lip-sync breakdown (TSV, JSON, MohoSwitch1) on a track",
    "  BREAKDOWN is an aligner's TSV or JSON, or a MohoSwitch1 file; its keys replace those of\n"
    "  the track (1 unless --track) from its first to its last frame. IN.scene gives the rest\n"
    "  of the animation and the frame rate (30 frames/s without it). FILE names mouth shapes\n"
    "  that replace the built-in table, over the user's mouth_shapes.txt.\n",
    importOptions,
    sizeof importOptions / sizeof importOptions[0],
    "BREAKDOWN",
    RunImportBreakdownCommand,
};
