// tavrin demo DIR: the built-in demo head, its 50 poses and a scene.
#include <cstdio>
#include <cstring>

#include "core/base/reasons.h"
#include "core/formats/demo_files.h"
#include "core/cli/command_line.h"

// Returns 0 once the demo files are written into the folder named by the operand; an empty name is
// a usage error, and a failed write prints why on stderr and returns 1.
static int RunDemoCommand(const Arguments& arguments)
{
    const char* dir = arguments.operand;
    if (!dir[0]) return UsageError(demoCommand, "%s", "empty folder name");
    char why[ReasonSize];
    if (!WriteDemoFiles(dir, DemoIntoUserFolder, why, sizeof why)) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }
    fprintf(stderr, "tavrin: wrote %s/head.lwo, head.0001.lwo .. head.0050.lwo, talk.scene and talk.wav\n", dir);
    return 0;
}

// No options are accepted (a null list with count 0), so DIR is the only argument the command
// takes.
const CommandSpec demoCommand = {
    "demo",
    "demo DIR",
    "write the demo head, its 50 poses and a scene into DIR",
    "  writes DIR/head.lwo, DIR/head.0001.lwo .. DIR/head.0050.lwo, DIR/talk.scene and DIR/talk.wav\n",
    nullptr,
    0,
    "DIR",
    RunDemoCommand,
};
