// The command line: everything `tavrin` does without opening the window.
#pragma once

#include <cstdio>

// Runs the subcommand named by argv[1]. Returns the process exit status:
// 0 done, 1 input it cannot read or output it cannot write, 2 usage error.
int RunCommandLine(int argc, char** argv);

// The subcommands; argv[0] is the subcommand's own name.
int RunInfoCommand(int argc, char** argv);
int RunExportCommand(int argc, char** argv);
int RunDemoCommand(int argc, char** argv);
int RunImportBreakdownCommand(int argc, char** argv);

void PrintUsage(FILE* out);

// Whether the one argument of `tavrin ARG` names a scene for the window to
// open: a name ending in ".scene" that is no option.
bool IsSceneArgument(const char* argument);

// "tavrin COMMAND: " and the message (format with one string), then the
// subcommand's usage text, on stderr. Returns 2, the status of a usage error.
int SubcommandUsageError(const char* command, const char* usage, const char* format, const char* detail);

// How a subcommand reads one of its arguments: "--" ends the options (it is
// itself no operand), so that a file whose name begins with "-" can be named;
// after it every argument is an operand. "-" alone is an operand.
enum ArgumentKind { ArgumentOption, ArgumentOperand, ArgumentEndOfOptions };
ArgumentKind KindOfArgument(const char* argument, bool* optionsEnded);
