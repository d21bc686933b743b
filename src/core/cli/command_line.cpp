/*
 * Finds the subcommand that argv[1] names, reads its arguments against its CommandSpec and calls
 * its run function, and prints usage for one command or for all of them. RunCommandLine matches
 * the name against the commands table, ParseArguments fills an Arguments from the words after it,
 * and the run function reads them back through Has and Value. The slot in given and values is the
 * option's position in the spec's options array, found by OptionIndex, so the parser and the
 * lookups agree. Standard output is checked for write errors once, after the command has returned.
 */
#include "core/cli/command_line.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/base/version.h"

namespace {

// The names argv[1] may give; the general usage lists them in this order.
const CommandSpec* const commands[] = {&infoCommand, &exportCommand, &demoCommand, &importBreakdownCommand};

// The column where every summary in the general usage starts.
enum { SummaryColumn = 30 };

// Lines of text, each after indent; the first after nothing (it continues a
// line already begun).
void PrintIndented(FILE* out, const char* text, size_t indent)
{
    // With indent 4, "a\nb" prints "a" then "    b". A trailing newline adds no empty line,
    // because the loop stops at the '\0' after it.
    for (bool first = true; *text; first = false) {
        const size_t length = strcspn(text, "\n");
        fprintf(out, "%*s%.*s\n", first ? 0 : (int)indent, "", (int)length, text);
        text += length + (text[length] == '\n');
    }
}

int OptionIndex(const CommandSpec& command, const char* name)
{
    // Bounded by MaxCommandOptions so given and values are never indexed past their eight slots.
    for (int i = 0; i < command.optionCount && i < MaxCommandOptions; i++)
        if (!strcmp(command.options[i].name, name)) return i;
    return -1;
}

bool IsHelp(const char* argument) { return !strcmp(argument, "--help") || !strcmp(argument, "-h"); }

}  // namespace

bool IsSceneArgument(const char* argument)
{
    const size_t n = strlen(argument);
    // n > 6 rules out ".scene" alone: "a.scene" (7 characters) counts, and so does a name of any
    // length that does not begin with '-'.
    return argument[0] != '-' && n > 6 && !strcmp(argument + n - 6, ".scene");
}

bool Arguments::Has(const char* option) const
{
    const int i = OptionIndex(*command, option);
    // A name the command does not list reads as not given, not as an error.
    return i >= 0 && given[i];
}

const char* Arguments::Value(const char* option, int k) const
{
    const int i = OptionIndex(*command, option);
    // k must be below the option's valueCount, otherwise the result is nullptr.
    return i >= 0 && given[i] && k < command->options[i].valueCount ? values[i][k] : nullptr;
}

void PrintUsage(FILE* out, const CommandSpec* command, bool details)
{
    if (command) {
        // For "lipsync" the head is 22 characters, so continuation lines of the synopsis start
        // under the words after the command's name.
        const std::string head = std::string("usage: tavrin ") + command->name + " ";
        fputs("usage: tavrin ", out);
        PrintIndented(out, command->synopsis, head.size());
        // Details are printed for --help only; a usage error shows just the synopsis.
        if (details && command->details[0]) fputs(command->details, out);
        return;
    }
    fprintf(out, "%s - lip-sync and facial animation of a polygon head\n\nusage:\n", TavrinTitle);
    // The width is 2 less than the column because of the leading two spaces, so each summary
    // starts at column 30.
    fprintf(out, "  %-*s%s\n", SummaryColumn - 2, "tavrin", "open the window");
    fprintf(out, "  %-*s%s\n", SummaryColumn - 2, "tavrin --demo", "open the window on the built-in demo head");
    fprintf(out, "  %-*s%s\n%*s%s\n", SummaryColumn - 2, "tavrin FILE.scene",
            "open the window on a scene, with the model, poses", SummaryColumn, "", "and sound it names");
    for (const CommandSpec* c : commands) {
        const std::string head = std::string("  tavrin ") + c->name + " ";
        const size_t firstLength = strcspn(c->synopsis, "\n");
        fputs("  tavrin ", out);
        // "  tavrin " is 9 characters. A one-line synopsis such as "info FILE.lwo" (9 + 13 = 22 <
        // 30) is padded and the summary follows on the same line; any other synopsis is printed
        // whole and the summary goes on its own line at column 30.
        if (!c->synopsis[firstLength] && 9 + firstLength < SummaryColumn) {
            fprintf(out, "%-*s", SummaryColumn - 9, c->synopsis);
            PrintIndented(out, c->summary, SummaryColumn);
        } else {
            PrintIndented(out, c->synopsis, head.size());
            fprintf(out, "%*s", SummaryColumn, "");
            PrintIndented(out, c->summary, SummaryColumn);
        }
    }
    fprintf(out, "  %-*s%s\n", SummaryColumn - 2, "tavrin --help", "this text");
    fprintf(out, "  %-*s%s\n", SummaryColumn - 2, "tavrin --version", "the program's name and version");
    fputs("\nA file name that begins with \"-\" goes after \"--\": tavrin info -- -head.lwo\n"
          "tavrin COMMAND --help says more about a command.\n",
          out);
}

int UsageError(const CommandSpec& command, const char* format, const char* detail)
{
    fprintf(stderr, "tavrin %s: ", command.name);
    // format must hold exactly one %s, and detail fills it.
    fprintf(stderr, format, detail);
    fputc('\n', stderr);
    PrintUsage(stderr, &command, false);
    return 2;
}

bool ParseArguments(const CommandSpec& command, int argc, char** argv, Arguments& arguments, int* status)
{
    // Clears every given flag and the operand so that only this command line's words count.
    arguments = Arguments{};
    arguments.command = &command;
    bool optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!optionsEnded && !strcmp(a, "--")) {
            optionsEnded = true;
            continue;
        }
        // After "--" every word is an operand, and a lone "-" is one too.
        if (optionsEnded || a[0] != '-' || !a[1]) {
            if (!command.operand) {
                *status = UsageError(command, "'%s' is neither an option nor the value of one", a);
                return false;
            }
            if (arguments.operand) {
                *status = UsageError(command, (std::string("one ") + command.operand + " at a time (also got '%s')").c_str(), a);
                return false;
            }
            arguments.operand = a;
            continue;
        }
        // Help takes effect where it appears: errors in earlier words are reported first. Status 0
        // and false mean the command does not run.
        if (IsHelp(a)) {
            PrintUsage(stdout, &command, true);
            *status = 0;
            return false;
        }
        const int o = OptionIndex(command, a);
        if (o < 0) {
            *status = UsageError(command, "unknown option '%s'", a);
            return false;
        }
        const OptionSpec& option = command.options[o];
        if (arguments.given[o]) {
            *status = UsageError(command, "%s is given twice", a);
            return false;
        }
        // A value is never another option: `--range 1 --out f.lwo` lacks a
        // number, it does not end at "--out".
        for (int k = 0; k < option.valueCount; k++) {
            const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
            // Running out of words, "--", another option of this command or a help flag all leave
            // the value missing.
            if (!value || !strcmp(value, "--") || OptionIndex(command, value) >= 0 || IsHelp(value)) {
                // For example "%s takes a file name, OUT.scene", with %s filled by the option's
                // name.
                const std::string message = std::string("%s takes ") + option.values;
                *status = UsageError(command, message.c_str(), a);
                return false;
            }
            arguments.values[o][k] = value;
            // Consumes the value so the outer loop does not read it again as an option or an
            // operand.
            i++;
        }
        arguments.given[o] = true;
    }
    // Checked after every word has been read, so a missing operand is only reported once no other
    // error came first.
    if (command.operand && !arguments.operand) {
        *status = UsageError(command, "%s is missing", command.operand);
        return false;
    }
    return true;
}

int RunCommandLine(int argc, char** argv)
{
    // With no subcommand the usage goes to stderr with status 2, as for any usage error.
    if (argc < 2) {
        PrintUsage(stderr, nullptr, false);
        return 2;
    }
    // A write past the file size limit fails with EFBIG and is said like a
    // full disk, instead of ending the process with files half made.
    signal(SIGXFSZ, SIG_IGN);
    const char* name = argv[1];
    // -1 stays only when no name in commands matched, because ParseArguments sets a status and run
    // returns one.
    int status = -1;
    if (IsHelp(name) || !strcmp(name, "help")) {
        PrintUsage(stdout, nullptr, false);
        status = 0;
    } else if (!strcmp(name, "--version")) {
        printf("%s\n", TavrinTitle);
        status = 0;
    } else {
        for (const CommandSpec* c : commands) {
            if (strcmp(name, c->name)) continue;
            Arguments arguments;
            if (ParseArguments(*c, argc - 1, argv + 1, arguments, &status)) status = c->run(arguments);
        }
        if (status < 0) {
            fprintf(stderr, "tavrin: unknown command '%s' (try tavrin --help)\n", name);
            return 2;
        }
    }
    // What was printed must have reached its file: `tavrin --help > /dev/full`
    // is a failure like any other write.
    errno = 0;
    // errno is cleared first so a value left by an earlier call is not reported; EIO stands in
    // when the flush set none.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "tavrin: can't write the output: %s\n", strerror(errno ? errno : EIO));
        // A usage error keeps status 2; any other status, even 0, becomes 1.
        return status == 2 ? 2 : 1;
    }
    return status;
}
