// tavrin import-breakdown as a user runs it: a breakdown onto a scene's track,
// and a bad breakdown or a clashing output that writes nothing.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run_tavrin.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = TAVRIN_TEST_FIXTURES "/breakdown/";

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ImportCommand : public ::testing::Test {
protected:
    std::string dir;
    TavrinOptions options;
    void SetUp() override
    {
        // mkdtemp rewrites the six X's in place, so the pattern has to be a writable array. The
        // resulting folder becomes the run's working folder, which is why the cases name in.scene,
        // map.txt and out.scene without a path.
        char pattern[] = "/tmp/tavrin-import-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        options.folder = dir;
        // The user's own mouth-shape file stays out of it.
        options.environment = {"XDG_CONFIG_HOME=" + dir + "/config"};
        // Track 1 gets keys at frames 3 and 40, and track 2 gets one at frame 5, in a range of 1
        // to 30. The input ends its lines with "\n" alone, while the saved scenes checked below
        // end theirs with "\r\n".
        std::ofstream(dir + "/in.scene") << "p 3 33\np 40 34\np2 5 44\nrange 1 30\nspeed film\n";
        // Maps the label E to TT, so any E in a breakdown read with --map lands as TT.
        std::ofstream(dir + "/map.txt") << "E  TT\n";
    }
    void TearDown() override { fs::remove_all(dir); }
};

}  // namespace

TEST_F(ImportCommand, PutsTheKeysOnTheSceneTrack)
{
    // At 24 frames/s; --map turns the aligners' E into TT; track 1 and the
    // rest of track 2 stay.
    const TavrinResult r = RunTavrin({"import-breakdown", kFixtures + "talk.json", "--scene", "in.scene", "--map",
                                      "map.txt", "--track", "2", "--out", "out.scene"},
                                     options);
    // ASSERT rather than EXPECT, because a failed run leaves no out.scene for ReadAll to read.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "7 keys from " + kFixtures + "talk.json on track 2, frames 1 to 24\n");
    EXPECT_EQ(r.err, "");
    const std::string scene = ReadAll(dir + "/out.scene");
    // Each line is looked for on its own with find, so the order of the lines is not checked, only
    // that each exact line with its tabs and CRLF is present.
    for (const char* line : {"p 3 33\t\t AH\r\n", "p 30 -1\t\t \r\n", "p2 1 51\t\t \r\n", "p2 5 45\t\t BIG AH\r\n",
                             "p2 10 43\t\t MM\r\n", "p2 12 51\t\t \r\n", "p2 17 38\t\t TT\r\n",
                             "p2 22 46\t\t VV/FF\r\n", "p2 24 51\t\t \r\n", "range 1 30\r\n", "speed film\r\n"})
        EXPECT_NE(scene.find(line), std::string::npos) << line;
    // Frame 40 lies past the range end of 30, so its key is not written back.
    EXPECT_EQ(scene.find("p 40 "), std::string::npos);   // past the scene's end: not stored

    // Without a scene: 30 frames/s, a range that ends with the breakdown.
    const TavrinResult bare =
        RunTavrin({"import-breakdown", "--out", "bare.scene", "--", kFixtures + "talk.tsv"}, options);
    ASSERT_EQ(bare.exitCode, 0) << bare.err;
    // Here the breakdown alone sets the range: its last key at frame 36 becomes the range end. The
    // "--" also shows that the file may follow the options.
    EXPECT_EQ(bare.out, "8 keys from " + kFixtures + "talk.tsv on track 1, frames 1 to 36\n");
    const std::string text = ReadAll(dir + "/bare.scene");
    EXPECT_NE(text.find("p 36 51\t\t \r\n"), std::string::npos);
    EXPECT_NE(text.find("range 1 36\r\n"), std::string::npos);
}

TEST_F(ImportCommand, BadInputWritesNothing)
{
    std::ofstream(dir + "/bad.tsv") << "0.00\tX\n0.40\tQ\n";
    std::ofstream(dir + "/bad_map.txt") << "E\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string said;
    };
    // Bad content exits 1 and a usage error exits 2; an empty said leaves stderr unchecked.
    const Case cases[] = {
        {{"bad.tsv", "--out", "out.scene"}, 1, "tavrin: bad.tsv line 2: unknown mouth shape \"Q\"\n"},
        {{kFixtures + "talk.tsv", "--map", "bad_map.txt", "--out", "out.scene"}, 1,
         "tavrin: bad_map.txt line 1: \"E\" needs a pose: a pose label, a pose number 1 to 50, or rest\n"},
        {{kFixtures + "talk.tsv", "--scene", "in.scene", "--out", "./in.scene"}, 1,
         "tavrin: Can't save over ./in.scene: it is the input in.scene\n"},
        {{kFixtures + "talk.tsv", "--track", "3", "--out", "out.scene"}, 2, ""},
    };
    // Taken before any case runs, so the clash case, whose output is spelled ./in.scene and not
    // in.scene, is shown to leave the input byte for byte as it was.
    const std::string sceneBefore = ReadAll(dir + "/in.scene");
    for (const Case& c : cases) {
        std::vector<std::string> args = {"import-breakdown"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const TavrinResult r = RunTavrin(args, options);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0];
        if (!c.said.empty()) {
            EXPECT_EQ(r.err, c.said);
        }
        EXPECT_EQ(r.out, "");
        // No case may create out.scene, not even partly, before it fails.
        EXPECT_FALSE(fs::exists(dir + "/out.scene"));
    }
    EXPECT_EQ(ReadAll(dir + "/in.scene"), sceneBefore);
}
