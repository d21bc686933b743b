#include "core/cli/command_line.h"

#include <cstdio>
#include <cstring>

#include "core/base/version.h"

void PrintUsage(FILE* out)
{
    fprintf(out,
            "%s - lip-sync and facial animation of a polygon head\n"
            "\n"
            "usage:\n"
            "  tavrin                      open the window\n"
            "  tavrin --demo               open the window on the built-in demo head\n"
            "  tavrin FILE.scene           open the window on a scene, with the model, poses\n"
            "                              and sound it names\n"
            "  tavrin info FILE.lwo [--json]\n"
            "                              describe an LWOB object: chunks, counts, surfaces, bounds\n"
            "  tavrin export [--model HEAD.lwo] [--poses POSE.lwo] [--scene FILE.scene]\n"
            "                [--range START END] [--out NAME.lwo] [--gltf NAME.glb [--step]]\n"
            "                              write NAME.NNNN.lwo for every frame of the range,\n"
            "                              or the whole animation as one glTF file; the model\n"
            "                              and poses default to those the scene names\n"
            "  tavrin demo DIR             write the demo head, its 50 poses and a scene into DIR\n"
            "  tavrin import-breakdown BREAKDOWN --out OUT.scene [--scene IN.scene] [--map FILE]\n"
            "                [--track 1|2]\n"
            "                              put a lip-sync breakdown (TSV, JSON, MohoSwitch1) on a track\n"
            "  tavrin --help               this text\n"
            "  tavrin --version            the program's name and version\n"
            "\n"
            "A file name that begins with \"-\" goes after \"--\": tavrin info -- -head.lwo\n",
            TavrinTitle);
}

bool IsSceneArgument(const char* argument)
{
    const size_t n = strlen(argument);
    return argument[0] != '-' && n > 6 && !strcmp(argument + n - 6, ".scene");
}

int SubcommandUsageError(const char* command, const char* usage, const char* format, const char* detail)
{
    fprintf(stderr, "tavrin %s: ", command);
    fprintf(stderr, format, detail);
    fprintf(stderr, "\n%s", usage);
    return 2;
}

ArgumentKind KindOfArgument(const char* argument, bool* optionsEnded)
{
    if (*optionsEnded) return ArgumentOperand;
    if (!strcmp(argument, "--")) {
        *optionsEnded = true;
        return ArgumentEndOfOptions;
    }
    return argument[0] == '-' && argument[1] != 0 ? ArgumentOption : ArgumentOperand;
}

int RunCommandLine(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const char* command = argv[1];
    if (!strcmp(command, "--help") || !strcmp(command, "-h") || !strcmp(command, "help")) {
        PrintUsage(stdout);
        return 0;
    }
    if (!strcmp(command, "--version")) {
        printf("%s\n", TavrinTitle);
        return 0;
    }
    if (!strcmp(command, "info")) return RunInfoCommand(argc - 1, argv + 1);
    if (!strcmp(command, "export")) return RunExportCommand(argc - 1, argv + 1);
    if (!strcmp(command, "demo")) return RunDemoCommand(argc - 1, argv + 1);
    if (!strcmp(command, "import-breakdown")) return RunImportBreakdownCommand(argc - 1, argv + 1);
    fprintf(stderr, "tavrin: unknown command '%s' (try tavrin --help)\n", command);
    return 2;
}
