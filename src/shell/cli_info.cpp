#include <cstdio>

#include "shell/command_line.h"

int RunInfoCommand(int, char**)
{
    fprintf(stderr, "tavrin: 'info' is not available in this build\n");
    return 2;
}
