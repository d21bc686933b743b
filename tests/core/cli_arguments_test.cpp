// The arguments of every subcommand, read by the one parser: the same rules
// and the same kind of message whichever command is run, and an output that
// cannot be written is a failure even when it is only the usage.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/lwob_bytes.h"
#include "run_tavrin.h"

namespace {

std::string Shown(const std::vector<std::string>& arguments)
{
    std::string shown = "tavrin";
    for (const std::string& a : arguments) shown += " " + a;
    return shown;
}

TEST(CommandArguments, MistakesAreSaidAsSuchByEveryCommand)
{
    const struct {
        std::vector<std::string> arguments;
        std::string said;   // the first line of stderr
    } cases[] = {
        {{"export", "--range", "1", "--out", "f.lwo"}, "tavrin export: --range takes two numbers, START and END"},
        {{"export", "--model", "h.lwo", "--range", "1"}, "tavrin export: --range takes two numbers, START and END"},
        {{"export", "--model", "a.lwo", "--model", "b.lwo", "--range", "1", "2", "--out", "c.lwo"},
         "tavrin export: --model is given twice"},
        {{"export", "--model", "h.lwo", "--range", "1", "2", "--out"}, "tavrin export: --out takes a file name, NAME.lwo"},
        {{"export", "--model", "h.lwo", "--range", "1", "2", "f.lwo"},
         "tavrin export: 'f.lwo' is neither an option nor the value of one"},
        {{"import-breakdown", "talk.tsv", "--out", "--scene", "in.scene"},
         "tavrin import-breakdown: --out takes a file name, OUT.scene"},
        {{"import-breakdown", "--out", "out.scene"}, "tavrin import-breakdown: BREAKDOWN is missing"},
        {{"info", "--json"}, "tavrin info: FILE.lwo is missing"},
        {{"info", "a.lwo", "--xml"}, "tavrin info: unknown option '--xml'"},
        {{"demo", "-x"}, "tavrin demo: unknown option '-x'"},
        {{"demo", "a", "b"}, "tavrin demo: one DIR at a time (also got 'b')"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Shown(c.arguments));
        const TavrinResult run = RunTavrin(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.said);
        // Followed by the command's own usage.
        EXPECT_NE(run.err.find("\nusage: tavrin " + c.arguments[0] + " "), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

TEST(CommandArguments, EveryCommandHasItsHelpAndDoubleDash)
{
    for (const char* command : {"info", "export", "demo", "import-breakdown"}) {
        SCOPED_TRACE(command);
        const TavrinResult run = RunTavrin({command, "--help"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out.rfind(std::string("usage: tavrin ") + command + " ", 0), 0u) << run.out;
        // The same lines as in the list of all commands.
        const std::string synopsis = run.out.substr(14, run.out.find('\n') - 14);
        EXPECT_NE(RunTavrin({"--help"}).out.find("\n  tavrin " + synopsis), std::string::npos) << synopsis;
    }
    // A folder whose name begins with "-" goes after "--".
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    const TavrinResult run = RunTavrin({"demo", "--", "-demo"}, {.folder = folder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(std::filesystem::exists(folder + "/-demo/head.lwo"));
    std::filesystem::remove_all(folder);
}

// `tavrin --help > /dev/full`: what was printed never reached its file.
TEST(CommandArguments, OutputThatCannotBeWrittenExitsOne)
{
    const std::string model = TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo";
    const std::vector<std::string> cases[] = {{"--help"}, {"--version"}, {"export", "--help"}, {"info", model}};
    for (const std::vector<std::string>& arguments : cases) {
        SCOPED_TRACE(Shown(arguments));
        const TavrinResult run = RunTavrin(arguments, {.stdoutFile = "/dev/full"});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "tavrin: can't write the output: No space left on device\n");
    }
}

}  // namespace
