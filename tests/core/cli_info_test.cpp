/*
 * Runs the info subcommand as a separate process and checks its exit codes, its text and one-line
 * JSON output, and its error lines. The inputs are the sample LWOB files and small objects built
 * in a temporary folder with WriteBytes, Form, Chunk and the point, polygon and name helpers. The
 * cases cover counts, chunk order, bounds, unreadable and malformed files, the escaping of surface
 * names taken from the file, and "--" before a file name. Every test that builds files makes its
 * own folder with MakeTempFolder and removes it at the end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_tavrin.h"

#include "core/lwob_bytes.h"

namespace {

// Both paths end in "/", so a file name is simply appended.
const std::string Shared = std::string(TAVRIN_SHARED_FIXTURES) + "/lwob/";
const std::string Own = std::string(TAVRIN_TEST_FIXTURES) + "/lwob/";

// Each expected count string holds points and polygons side by side, so their order in the JSON is
// checked as well.
TEST(InfoCommand, EverySampleIsDescribedInJson)
{
    const struct {
        const char* file;
        const char* counts;
    } cases[] = {
        {"assimp_blue_cylindric_tex_z.lwo", "\"points\": 8, \"polygons\": 6,"},
        {"assimp_concave_polygon.lwo", "\"points\": 64, \"polygons\": 1,"},
        {"assimp_format_detection.lwo", "\"points\": 24, \"polygons\": 1,"},
        {"assimp_quickdraw_laserbeam.lwo", "\"points\": 2424, \"polygons\": 2402,"},
        {"assimp_sphere_gloss_10pc.lwo", "\"points\": 266, \"polygons\": 288,"},
        {"assimp_sphere_gloss_50pc.lwo", "\"points\": 266, \"polygons\": 288,"},
        {"blenderlwo_box0_5.lwo", "\"points\": 8, \"polygons\": 6,"},
        {"blenderlwo_box1_5.lwo", "\"points\": 8, \"polygons\": 6,"},
        {"blenderlwo_box3_uv_layers.lwo", "\"points\": 798, \"polygons\": 864,"},
        {"java3d_greenball.lwo", "\"points\": 266, \"polygons\": 528,"},
        {"java3d_redcone.lwo", "\"points\": 26, \"polygons\": 48,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TavrinResult run = RunTavrin({"info", Shared + c.file, "--json"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find(c.counts), std::string::npos) << run.out;
        // Only the opening of each array is looked for here; the next test checks their contents.
        for (const char* key : {"\"surfaces\": [", "\"chunks\": [[", "\"bounds\": [["})
            EXPECT_NE(run.out.find(key), std::string::npos) << key;
        EXPECT_EQ(run.out.back(), '\n');
        // With the last byte a newline, this check finds no earlier newline, so the whole JSON
        // object sits on one line.
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);   // one object on one line
    }
}

TEST(InfoCommand, JsonHoldsChunksSurfacesAndBoundsInFileOrder)
{
    TavrinResult run = RunTavrin({"--json", "info", Shared + "blenderlwo_box1_5.lwo"});
    // The parser reads options only after the subcommand, so a leading --json is a usage error.
    EXPECT_EQ(run.exitCode, 2);   // options come after the command

    run = RunTavrin({"info", "--json", Shared + "blenderlwo_box1_5.lwo"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("\"surfaces\": [\"Bottom\", \"Back\", \"Right\", \"Front\", \"Left\", \"Top\"]"),
              std::string::npos)
        << run.out;
    // The chunk sizes follow from the LWOB layout. PNTS is 96, which is 8 points times three
    // 4-byte floats. POLS is 72, which is 6 polygons of 12 bytes each: a 2-byte vertex count, four
    // 2-byte indices and a 2-byte surface.
    EXPECT_NE(run.out.find("\"chunks\": [[\"SRFS\", 36], [\"PNTS\", 96], [\"POLS\", 72], [\"SURF\", 152]"),
              std::string::npos);
    EXPECT_NE(run.out.find("\"bounds\": [[-0.5, -0.5, -0.5], [0.5, 0.5, 0.5]]"), std::string::npos);

    // Without --json the text form reports the detail polygons it dropped next to the count it
    // kept.
    run = RunTavrin({"info", Own + "details.lwo"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("polygons: 3 (2 detail polygons dropped)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("bounds: (0, 0, 0) to (1, 1, 2)"), std::string::npos);
}

// Every failure gives exactly one stderr line of the form "tavrin: can't read PATH: REASON" and
// nothing on stdout. For a missing file, the reason is the system's error text.
TEST(InfoCommand, UnreadableFilesExitOneWithOneLine)
{
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {Shared + "invalid/assimp_empty_0_bytes.lwo", "empty file"},
        {Shared + "invalid/assimp_simple_cube_lwo2_not_lwob.lwo", "not an LWOB object"},
        {Own + "truncated_pols.lwo", "file ends inside the POLS chunk"},
        {Own + "index_out_of_range.lwo", "polygon 1 uses point 5 of an object with 5 points"},
        {Own + "name_without_nul.lwo", "surface name 1 in SRFS has no end"},
        {Own + "absent.lwo", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const TavrinResult run = RunTavrin({"info", c.path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tavrin: can't read " + c.path + ": " + c.reason + "\n");
    }
}

TEST(InfoCommand, UsageErrorsExitTwo)
{
    // Covers no file, two files, an unknown option and an unknown subcommand. Only a nonempty
    // stderr is required, not its wording.
    const std::vector<std::string> usageErrors[] = {{"info"}, {"info", "a.lwo", "b.lwo"}, {"info", "--xml", "a.lwo"},
                                                    {"nonsense"}};
    for (const std::vector<std::string>& arguments : usageErrors) {
        std::string shown;
        for (const std::string& a : arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        const TavrinResult run = RunTavrin(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err, "");
    }
    TavrinResult run = RunTavrin({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "TAVRIN 1.206\n");
    run = RunTavrin({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // The help lists each command's synopsis, here the info one.
    EXPECT_NE(run.out.find("tavrin info FILE.lwo [--json]"), std::string::npos);
}

// Names come from the file: control characters must reach the terminal
// escaped, in the text and in the JSON, and the JSON must stay valid.
TEST(InfoCommand, SurfaceNamesShowControlCharactersEscaped)
{
    const struct {
        std::string name, text, json;
    } cases[] = {
        {"\x1b]0;owned\x07", "\"\\x1b]0;owned\\x07\"", "\"\\u001b]0;owned\\u0007\""},
        {"\x1b[2J\x1b[H", "\"\\x1b[2J\\x1b[H\"", "\"\\u001b[2J\\u001b[H\""},
        {"a\tb\nc\x7f", "\"a\\x09b\\x0ac\\x7f\"", "\"a\\u0009b\\u000ac\\u007f\""},
        {"back\\slash \"q\"", "\"back\\\\slash \\\"q\\\"\"", "\"back\\\\slash \\\"q\\\"\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\"", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"\xc2\x9b" "2J", "\"\\xc2\\x9b2J\"", "\"\\u009b2J\""},   // C1 control in UTF-8
        {"\x9b" "2J", "\"\\x9b2J\"", "\"\\u009b2J\""},              // the same, one raw byte
        {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\"", "\"\\u00ed\\u00a0\\u0080\""},  // a surrogate is no UTF-8
    };
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/names.lwo";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The object holds only an SRFS chunk with one name, so the text output shows that name
        // followed by "(no SURF chunk)".
        ASSERT_TRUE(WriteBytes(path, Form({Chunk("SRFS", Names({c.name}))})));
        TavrinResult run = RunTavrin({"info", path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\n  " + c.text + " (no SURF chunk)\n"), std::string::npos) << run.out;
        run = RunTavrin({"info", "--json", path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\"surfaces\": [" + c.json + "]"), std::string::npos) << run.out;
        // No C0 control but the line ends, no DEL (the C1 forms are above).
        for (const std::string& out : {RunTavrin({"info", path}).out, run.out})
            for (char b : out) EXPECT_TRUE(((unsigned char)b >= 0x20 || b == '\n') && b != 0x7f) << out;
    }
    std::filesystem::remove_all(folder);
}

// "--" ends the options, so a file whose name begins with "-" can be named.
TEST(InfoCommand, DoubleDashEndsTheOptions)
{
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    // A one-point object whose file name starts with "-"; only after "--" can it be named.
    ASSERT_TRUE(WriteBytes(folder + "/-dash.lwo", Form({Chunk("PNTS", Points({{1, 2, 3}}))})));
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* out;   // a part of the output
    } cases[] = {
        {{"info", "--", "-dash.lwo"}, 0, "-dash.lwo: LWOB object\n"},
        {{"info", "--json", "--", "-dash.lwo"}, 0, "\"points\": 1,"},
        {{"info", "--", "--json"}, 1, ""},                 // a file named --json, which is not there
        {{"info", "--", "-dash.lwo", "--json"}, 2, ""},    // a second file after --, not an option
        {{"info", "-dash.lwo"}, 2, ""},
        {{"info", "--"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const TavrinResult run = RunTavrin(c.arguments, {.folder = folder});
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    }
    // After "--", "--json" is a file name, and the error repeats it as given.
    EXPECT_EQ(RunTavrin({"info", "--", "--json"}, {.folder = folder}).err,
              "tavrin: can't read --json: No such file or directory\n");
    std::filesystem::remove_all(folder);
}

// Of two PNTS chunks the first holds the points, as the template writer sees it.
TEST(InfoCommand, TheFirstOfTwoPntsChunksIsDescribed)
{
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/two.lwo";
    // The second PNTS chunk's lone point at (7, 7, 7) lies outside the bounds expected below. So a
    // count of 3 and bounds of (-1, 0, 0) to (1, 2, 3) can only come from the first chunk.
    ASSERT_TRUE(WriteBytes(path, Form({Chunk("PNTS", Points({{0, 0, 0}, {1, 2, 3}, {-1, 0, 0}})),
                                       Chunk("POLS", Polygon({0, 1, 2}, 1)), Chunk("PNTS", Points({{7, 7, 7}}))})));
    const TavrinResult run = RunTavrin({"info", "--json", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\"points\": 3, \"polygons\": 1,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"bounds\": [[-1, 0, 0], [1, 2, 3]]"), std::string::npos) << run.out;
    std::filesystem::remove_all(folder);
}

}  // namespace
