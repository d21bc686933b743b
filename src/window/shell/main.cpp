// Entry point of the window program, which `tavrin` runs with no arguments,
// --demo or a scene file, and for `lipsync`, whose sound it decodes as the
// window plays it. Started directly with other arguments it is the command
// line as well.
#include <cstring>

#include "core/cli/command_line.h"
#include "core/base/heap.h"
#include "window/shell/lipsync_program.h"
#include "window/shell/window.h"

int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    if (argc == 1 || (argc == 2 && (!strcmp(argv[1], "--demo") || IsSceneArgument(argv[1]))))
        return RunWindow(argc, argv);
    if (argc >= 2 && !strcmp(argv[1], "lipsync"))
        return RunLipsyncProgram(argc - 1, argv + 1);
    return RunCommandLine(argc, argv);
}
