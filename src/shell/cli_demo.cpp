/*
 * Answers the demo subcommand with an error and exit status 2.
 */
#include <cstdio>

#include "shell/command_line.h"

int RunDemoCommand(int, char**)
{
    fprintf(stderr, "tavrin: 'demo' is not available in this build\n");
    return 2;
}
