// The command line: everything `tavrin` does without opening the window.
//
// Every subcommand is described by one CommandSpec: its options, its operand,
// its usage text. One parser reads the arguments of all of them and one
// printer prints their usage, so they cannot drift apart.
#pragma once

#include <cstdio>
#include <vector>

// Runs the subcommand named by argv[1]. Returns the process exit status:
// 0 done, 1 input it cannot read or output it cannot write (standard output
// included), 2 usage error.
int RunCommandLine(int argc, char** argv);

// One option: "--range", the number of values it takes (0 for a switch), and
// what those are, said when they are missing ("two numbers, START and END").
struct OptionSpec {
    const char* name;
    int valueCount;
    const char* values;
};

struct Arguments;

struct CommandSpec {
    const char* name;         // "export"
    const char* synopsis;     // the usage lines after "tavrin ", continuation lines indented
    const char* summary;      // one line for tavrin --help
    const char* details;      // the rest of tavrin COMMAND --help, may be empty
    const OptionSpec* options;
    int optionCount;
    const char* operand;      // "FILE.lwo": exactly one is taken; nullptr: none
    int (*run)(const Arguments& arguments);
};

// Whether the one argument of `tavrin ARG` names a scene for the window to
// open: a name ending in ".scene" that is no option.
bool IsSceneArgument(const char* argument);

enum { MaxCommandOptions = 8 };

// What the parser found: the operand, and the values of each option given
// (in the order of the command's options).
struct Arguments {
    const CommandSpec* command;
    const char* operand;
    bool given[MaxCommandOptions];
    const char* values[MaxCommandOptions][2];

    bool Has(const char* option) const;
    // The option's k-th value, nullptr when the option was not given.
    const char* Value(const char* option, int k = 0) const;
};

// Reads argv[1..] (argv[0] is the subcommand's name). "--" ends the options,
// so a file whose name begins with "-" can be named after it; "-" alone is an
// operand; an option is given once; a value may not be another option of the
// command. Returns true when the command should run; otherwise the usage has
// been printed (--help) or the error said, and *status is the exit status.
bool ParseArguments(const CommandSpec& command, int argc, char** argv, Arguments& arguments, int* status);

// "tavrin COMMAND: " and the message (format with one string) on stderr, then
// the command's usage. Returns 2, the status of a usage error.
int UsageError(const CommandSpec& command, const char* format, const char* detail);

// The usage of one command (with its details when asked), or of them all
// (command nullptr), as tavrin --help prints it.
void PrintUsage(FILE* out, const CommandSpec* command, bool details);

extern const CommandSpec infoCommand;
extern const CommandSpec exportCommand;
extern const CommandSpec demoCommand;
extern const CommandSpec importBreakdownCommand;
