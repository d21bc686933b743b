#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tavrin.h"

namespace {

const std::string Shared = std::string(TAVRIN_SHARED_FIXTURES) + "/lwob/";
const std::string Own = std::string(TAVRIN_TEST_FIXTURES) + "/lwob/";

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
        for (const char* key : {"\"surfaces\": [", "\"chunks\": [[", "\"bounds\": [["})
            EXPECT_NE(run.out.find(key), std::string::npos) << key;
        EXPECT_EQ(run.out.back(), '\n');
        EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);   // one object on one line
    }
}

TEST(InfoCommand, JsonHoldsChunksSurfacesAndBoundsInFileOrder)
{
    TavrinResult run = RunTavrin({"--json", "info", Shared + "blenderlwo_box1_5.lwo"});
    EXPECT_EQ(run.exitCode, 2);   // options come after the command

    run = RunTavrin({"info", "--json", Shared + "blenderlwo_box1_5.lwo"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("\"surfaces\": [\"Bottom\", \"Back\", \"Right\", \"Front\", \"Left\", \"Top\"]"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"chunks\": [[\"SRFS\", 36], [\"PNTS\", 96], [\"POLS\", 72], [\"SURF\", 152]"),
              std::string::npos);
    EXPECT_NE(run.out.find("\"bounds\": [[-0.5, -0.5, -0.5], [0.5, 0.5, 0.5]]"), std::string::npos);

    run = RunTavrin({"info", Own + "details.lwo"});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("polygons: 3 (2 detail polygons dropped)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("bounds: (0, 0, 0) to (1, 1, 2)"), std::string::npos);
}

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
    EXPECT_NE(run.out.find("tavrin info FILE.lwo [--json]"), std::string::npos);
}

}  // namespace
