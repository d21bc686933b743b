// Entry point of a build without the window (sanitizer and fuzzing builds).
#include "shell/command_line.h"

int main(int argc, char** argv)
{
    return RunCommandLine(argc, argv);
}
