// Damaged and hostile files through the command line, as a user would meet
// them: the program refuses what it cannot use with one line and exit 1,
// skips what it can skip, never crashes, and never leaves or changes output.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "lwob_bytes.h"
#include "run_tavrin.h"

namespace {

std::set<std::string> FilesIn(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

int Lines(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

const Bytes Square = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});

Bytes WithFormSize(Bytes b, uint32_t size)
{
    b[4] = (uint8_t)(size >> 24); b[5] = (uint8_t)(size >> 16); b[6] = (uint8_t)(size >> 8); b[7] = (uint8_t)size;
    return b;
}

Bytes ManyPoints(int n)
{
    Bytes b{'P', 'N', 'T', 'S'};
    PutU32(b, (uint32_t)(12 * n));
    b.resize(b.size() + 12 * (size_t)n, 0);
    return b;
}

Bytes GoodModel()
{
    return Form({Chunk("SRFS", Names({"Skin"})), Chunk("PNTS", Square), Chunk("POLS", Polygon({0, 1, 2, 3}, 1))});
}

struct LwobCase {
    const char* name;
    Bytes bytes;
    int info;                       // expected exit status of `tavrin info`
    int points = 0, polygons = 0;   // what it reads from a file it takes
};

std::string Counts(const LwobCase& c)
{
    return "\"points\": " + std::to_string(c.points) + ", \"polygons\": " + std::to_string(c.polygons) + ",";
}

std::vector<LwobCase> LwobCases()
{
    Bytes polygonPastEnd = Polygon({0, 1, 2, 3}, 1);
    polygonPastEnd.resize(6);   // the count says 4 indices, 2 are there
    Bytes detailsPastEnd = Polygon({0, 1, 2}, -1);
    PutU16(detailsPastEnd, 3);   // three detail polygons, none present
    Bytes longNames = Names({std::string(200, 'n')});
    Bytes lyingChunk = Chunk("PNTS", Square);
    lyingChunk[7] = 0xff;   // size past the end of the file
    Bytes tooMany = Form({Chunk("SRFS", Names({"Skin"})), ManyPoints(65536), Chunk("POLS", Polygon({0, 1, 2}, 1))});
    const Bytes good = GoodModel();
    return {
        {"empty", {}, 1},
        {"short header", {'F', 'O', 'R', 'M', 0, 0}, 1},
        {"wrong form type", Form({Chunk("PNTS", Square)}, "LWO2"), 1},
        {"chunk size past the end", Form({Chunk("SRFS", Names({"Skin"})), lyingChunk}), 1},
        {"polygon past the end of POLS", Form({Chunk("PNTS", Square), Chunk("POLS", polygonPastEnd)}), 1},
        {"detail count past the end", Form({Chunk("PNTS", Square), Chunk("POLS", detailsPastEnd)}), 1},
        {"index out of range", Form({Chunk("PNTS", Square), Chunk("POLS", Polygon({0, 1, 9}, 1))}), 1},
        {"more than 65535 points", tooMany, 1},
        {"name without NUL", Form({Chunk("SRFS", Bytes{'S', 'k', 'i', 'n'}), Chunk("PNTS", Square)}), 1},
        {"name of 200 characters", Form({Chunk("SRFS", longNames), Chunk("PNTS", Square)}), 1},
        // A FORM size that lies is not fatal: the chunks are read up to the
        // declared size or to the end of the file, whichever comes first.
        {"FORM size past the end", WithFormSize(good, 100000), 0, 4, 1},
        {"FORM size short of the chunks", WithFormSize(good, 4), 0, 0, 0},
    };
}

TEST(BadInput, LwobFilesAreRefusedWithOneLineAndNothingWritten)
{
    const std::string dir = MakeTempFolder();
    const TavrinOptions inDir = {.folder = dir};
    const Bytes existing = {'k', 'e', 'e', 'p'};
    for (const LwobCase& c : LwobCases()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(dir + "/bad.lwo", c.bytes));
        ASSERT_TRUE(WriteBytes(dir + "/take.0001.lwo", existing));

        const TavrinResult info = RunTavrin({"info", "bad.lwo", "--json"}, inDir);
        EXPECT_EQ(info.exitCode, c.info) << info.err;
        if (c.info == 1) {
            EXPECT_EQ(Lines(info.err), 1) << info.err;
            EXPECT_NE(info.err.find("bad.lwo"), std::string::npos) << info.err;
        } else {
            EXPECT_NE(info.out.find(Counts(c)), std::string::npos) << info.out;
        }

        const TavrinResult run =
            RunTavrin({"export", "--model", "bad.lwo", "--range", "1", "2", "--out", "take.lwo"}, inDir);
        if (c.info == 1 || c.points == 0) {
            // Refused, or a model without points: there is nothing to write.
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(Lines(run.err), 1) << run.err;
            EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"bad.lwo", "take.0001.lwo"}));
            EXPECT_EQ(ReadBytes(dir + "/take.0001.lwo"), existing);
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // Each frame is the model as it was read, and reads back the same.
            for (const char* frame : {"take.0001.lwo", "take.0002.lwo"}) {
                const TavrinResult back = RunTavrin({"info", frame, "--json"}, inDir);
                EXPECT_EQ(back.exitCode, 0) << frame << ": " << back.err;
                EXPECT_NE(back.out.find(Counts(c)), std::string::npos) << frame << ": " << back.out;
            }
        }
        EXPECT_EQ(run.signal, 0);
        for (const std::string& name : FilesIn(dir)) unlink((dir + "/" + name).c_str());
    }
    rmdir(dir.c_str());
}

TEST(BadInput, BadPoseFilesAndSceneLinesAreSkipped)
{
    const std::string dir = MakeTempFolder();
    ASSERT_TRUE(WriteBytes(dir + "/head.lwo", GoodModel()));
    ASSERT_TRUE(WriteBytes(dir + "/pose.0001.lwo", LwobCases()[3].bytes));   // a damaged pose file
    ASSERT_TRUE(WriteBytes(dir + "/pose.0002.lwo", GoodModel()));

    std::string junk;
    for (int i = 0; i < 4000; i++) junk.push_back((char)((i * 7919) % 256));
    const struct {
        const char* name;
        std::string text;
        bool refused = false;   // no line is a scene record: not a scene at all
    } scenes[] = {
        {"binary junk", junk, true},
        {"lines of 10,000 characters", "p 1 35" + std::string(10000, '9') + "\n" + std::string(10000, 'c') + "\np 2 40\n"},
        {"numbers out of range",
         "p 99999 35\np 3 77\np -5 35\np2 4 -7\nchan 9 1 0.5 0.5 1 2 3 4\nchan 0 20000 0.5 0.5 1 2 3 4\n"
         "chan 0 1 0.5 0.5 1 2 3 99\ng 12 x\nrange 99999999999 -99999999999\nrange 5 3\n"
         "chan 0 1 1e39 -1e39 1 2 3 4\nchan 1 1 nan inf 1 2 3 4\n"},
        {"c line missing fields", "chan 0 1 0.5\nchan 0\nchan\nc\n"},
        {"g line with a 1,000-character name", "g 3 " + std::string(1000, 'n') + "\ng 4\n"},
        {"CR-only line ends", "p 1 35\rp 2 36\rrange 1 2\rspeed film\r"},
    };
    for (const auto& s : scenes) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(WriteBytes(dir + "/bad.scene", Bytes(s.text.begin(), s.text.end())));
        const TavrinResult run =
            RunTavrin({"export", "--model", "head.lwo", "--poses", "pose.0001.lwo", "--scene", "bad.scene", "--range",
                       "1", "2", "--out", "take.lwo"},
                      {.folder = dir});
        if (s.refused) {
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_NE(run.err.find("Can't read bad.scene: no scene in it"), std::string::npos) << run.err;
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            const Bytes frame = ReadBytes(dir + "/take.0002.lwo");
            EXPECT_EQ(frame.size(), GoodModel().size());
        }
        unlink((dir + "/take.0001.lwo").c_str());
        unlink((dir + "/take.0002.lwo").c_str());
        EXPECT_EQ(FilesIn(dir), (std::set<std::string>{"bad.scene", "head.lwo", "pose.0001.lwo", "pose.0002.lwo"}));
    }
    for (const std::string& name : FilesIn(dir)) unlink((dir + "/" + name).c_str());
    rmdir(dir.c_str());
}

}  // namespace
