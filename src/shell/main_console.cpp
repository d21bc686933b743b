// Entry point of a build without the window (sanitizer and fuzzing builds).
#include "shell/command_line.h"
#include "shell/heap.h"

int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    return RunCommandLine(argc, argv);
}
