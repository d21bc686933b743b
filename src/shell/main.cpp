// Entry point: with no arguments (or --demo) the window opens; anything else
// is a command-line subcommand that never touches the display.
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
