// Entry point of the window program, which `tavrin` runs with no arguments or
// --demo. Started directly with arguments it is the command line as well.
#include <cstring>

#include "shell/command_line.h"
#include "shell/heap.h"
#include "shell/window.h"

int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    if (argc == 1 || (argc == 2 && !strcmp(argv[1], "--demo")))
        return RunWindow(argc, argv);
    return RunCommandLine(argc, argv);
}
