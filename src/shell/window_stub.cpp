/*
 * Prints the command-line usage to stdout and returns 0.
 */
#include <cstdio>

#include "shell/command_line.h"
#include "shell/window.h"

int RunWindow(int, char**)
{
    PrintUsage(stdout);
    return 0;
}
