// Entry point of the window program, which `tavrin` runs with no arguments,
// --demo or a scene file. Started directly with other arguments it is the
// command line as well.
#include <cstring>

#include "core/cli/command_line.h"
#include "core/base/heap.h"
#include "window/shell/window.h"

int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    if (argc == 1 || (argc == 2 && (!strcmp(argv[1], "--demo") || IsSceneArgument(argv[1]))))
        return RunWindow(argc, argv);
    return RunCommandLine(argc, argv);
}
