#include <cstdio>

#include "shell/command_line.h"

int RunExportCommand(int, char**)
{
    fprintf(stderr, "tavrin: 'export' is not available in this build\n");
    return 2;
}
