// tavrin lipsync: its options and the check of its arguments. The run itself
// (cli_lipsync_run.cpp) is the window program's to call, once it has decoded
// the sound; `tavrin` execs that program for this command and so links none
// of the speech libraries.
#include "core/cli/cli_lipsync.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/output_rule.h"
#include "core/base/reasons.h"

namespace {

// Without the window program there is nothing here to decode the sound with.
int RunWithoutDecoder(const Arguments&)
{
    fprintf(stderr, "tavrin: lipsync decodes the sound in the window program, which this build leaves out\n");
    return 1;
}

}  // namespace

int CheckLipsyncArguments(const Arguments& arguments, LipsyncArguments& args)
{
    // Starts from the defaults each time: every name nullptr and track 1, so nothing from an
    // earlier call survives.
    args = LipsyncArguments();
    args.sound = arguments.operand;
    // Value gives nullptr for an option that was not given, so each field is null exactly when its
    // option is absent.
    args.out = arguments.Value("--out");
    args.scene = arguments.Value("--scene");
    args.text = arguments.Value("--text");
    args.textFile = arguments.Value("--text-file");
    args.tsv = arguments.Value("--tsv");
    args.json = arguments.Value("--json");
    const char* trackText = arguments.Value("--track");
    if (!args.out) return UsageError(lipsyncCommand, "%s", "--out is required");
    if (args.text && args.textFile)
        return UsageError(lipsyncCommand, "%s", "--text and --text-file: give the text one way");
    // The parser takes an empty argument as the operand, since it does not begin with '-', so the
    // sound is checked here along with the named files.
    for (const char* name : {args.sound, args.out, args.scene, args.textFile, args.tsv, args.json})
        if (name && !name[0]) return UsageError(lipsyncCommand, "%s", "empty file name");
    if (trackText) {
        // Only the exact texts "1" and "2" pass; "01", "1.0" and " 2" are usage errors.
        if (strcmp(trackText, "1") && strcmp(trackText, "2"))
            return UsageError(lipsyncCommand, "--track is 1 or 2 (got '%s')", trackText);
        // The text is one digit, so '2' - '0' gives track 2.
        args.track = trackText[0] - '0';
    }
    std::vector<NamedFile> inputs = {{args.sound, "the input"}};
    if (args.scene) inputs.push_back({args.scene, "the input"});
    if (args.textFile) inputs.push_back({args.textFile, "the input"});
    std::vector<NamedFile> outputs = {{args.out, "the scene"}};
    if (args.tsv) outputs.push_back({args.tsv, "the TSV breakdown"});
    if (args.json) outputs.push_back({args.json, "the JSON breakdown"});
    char why[ReasonSize];
    // A clash ends with status 1 before any file is read; the labels name each file in the
    // message.
    if (!OutputsMayBeWritten(outputs, inputs, OutputAsGiven, why, sizeof why)) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }
    // -1 means "run it"; 0 and above are exit statuses, so a caller needs no separate success
    // flag.
    return -1;
}

// Seven options, each taking one value; Arguments holds at most MaxCommandOptions (8) of them.
static const OptionSpec lipsyncOptions[] = {
    {"--text", 1, "the line's words"},
    {"--text-file", 1, "a file name, F"},
    {"--out", 1, "a file name, OUT.scene"},
    {"--scene", 1, "a file name, IN.scene"},
    {"--track", 1, "a track, 1 or 2"},
    {"--tsv", 1, "a file name, OUT.tsv"},
    {"--json", 1, "a file name, OUT.json"},
};

// Because the operand is "SOUND.wav", the parser requires exactly one operand before run is
// called.
const CommandSpec lipsyncCommand = {
    "lipsync",
    "lipsync SOUND.wav [--text \"...\" | --text-file F] --out OUT.scene [--scene IN.scene]\n"
    "[--track 1|2] [--tsv OUT.tsv] [--json OUT.json]",
    "key a track from the voice, guided by the line's text",
    "  the line's mouth shapes, found by the speech recognizer in SOUND, replace the keys of the\n"
    "  track (1 unless --track) over the sound's frames. With its text (--text, or the file F)\n"
    "  the words' phones are aligned to the sound; without it they are recognized from the sound.\n"
    "  IN.scene gives the rest of the animation and the frame rate (30 frames/s without it).\n"
    "  --tsv and --json also write the mouth shapes as an aligner's breakdown (shapes A to H, X).\n",
    lipsyncOptions,
    sizeof lipsyncOptions / sizeof lipsyncOptions[0],
    "SOUND.wav",
    RunWithoutDecoder,
};
