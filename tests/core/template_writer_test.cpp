/*
 * Tests WriteLwobFromTemplate, which writes a model by copying a template LWOB file and putting
 * new point coordinates into its PNTS data, and WriteTemplateFile and UserCacheFolder, which place
 * a template copy in a cache folder. Each test gets a fresh folder from the fixture, and checks
 * whole files byte by byte. The tests cover failures and the reason text the calls leave in why.
 * They also cover output paths that reach the template by another spelling or by a link, and
 * templates that change between writes.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/lwob_bytes.h"
#include "core/base/file_io.h"
#include "core/base/reasons.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/template_file.h"
#include "core/formats/template_writer.h"

namespace {

// Samples are only read from here; TemplateFrom copies them into the test folder, so no write
// touches the shared files.
const std::string Shared = std::string(TAVRIN_SHARED_FIXTURES) + "/lwob/";

// The directory counts in the tests rely on each test starting with its own empty folder, which
// TearDown removes with everything in it.
class TemplateWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = MakeTempFolder();
        // With an empty name every path below would start at the root, so the test stops here.
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Copies a shared sample into the folder as the template.
    std::string TemplateFrom(const char* sample)
    {
        // Each call writes the same name, so in the round-trip loop the second sample replaces the
        // first.
        const std::string path = folder + "/template.lwo";
        EXPECT_TRUE(WriteBytes(path, ReadBytes(Shared + sample)));
        return path;
    }

    std::string folder;
    // Filled by the calls under test with a reason when they fail; starts empty.
    char why[ReasonSize] = "";
};

// Where the PNTS data of an LWOB file lies: [first, first + size).
std::pair<size_t, size_t> PntsData(const Bytes& bytes)
{
    // Local buffer, so this helper does not disturb the fixture's why.
    char why[200];
    LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
    EXPECT_NE(object, nullptr) << why;
    // Stays {0, 0} when there is no PNTS chunk; when there are several, the last one found wins.
    std::pair<size_t, size_t> range{0, 0};
    for (const LwobChunk& chunk : object->chunks)
        if (!strcmp(chunk.id, "PNTS")) range = {chunk.dataPosition, chunk.size};
    LwobRelease(object);
    return range;
}

// The two samples have their chunks in different orders, so PNTS data lies at different offsets.
TEST_F(TemplateWriter, RoundTripChangesOnlyThePointData)
{
    // The laser beam puts PNTS first; the blue box puts SRFS first and has one SURF.
    for (const char* sample : {"assimp_quickdraw_laserbeam.lwo", "blenderlwo_box1_5.lwo"}) {
        SCOPED_TRACE(sample);
        const std::string templatePath = TemplateFrom(sample);
        LwobObject* base = LwobLoad(templatePath.c_str(), why, sizeof why);
        ASSERT_NE(base, nullptr);
        std::vector<Vec3f> moved(base->points, base->points + base->pointCount);
        // Every point changes: x moves by 1.5, y doubles, and z becomes minus the index (point 3
        // gets z = -3), so a point written to the wrong slot is caught.
        for (size_t i = 0; i < moved.size(); i++) moved[i] = {moved[i].x + 1.5f, moved[i].y * 2, -(float)i};
        const std::string out = folder + "/moved.lwo";
        // On success the call returns the number of points written.
        ASSERT_EQ(WriteLwobFromTemplate(templatePath.c_str(), out.c_str(), base->pointCount, moved.data(), why, sizeof why),
                  base->pointCount);

        LwobObject* back = LwobLoad(out.c_str(), why, sizeof why);
        ASSERT_NE(back, nullptr) << why;
        ASSERT_EQ(back->pointCount, base->pointCount);
        for (int i = 0; i < back->pointCount; i++) {
            EXPECT_EQ(back->points[i].x, moved[i].x);
            EXPECT_EQ(back->points[i].y, moved[i].y);
            EXPECT_EQ(back->points[i].z, moved[i].z);
        }
        EXPECT_EQ(back->polygonCount, base->polygonCount);

        const Bytes before = ReadBytes(templatePath), after = ReadBytes(out);
        // Same point count, so the PNTS data and the file keep their sizes.
        ASSERT_EQ(after.size(), before.size());
        const auto [first, size] = PntsData(before);
        // Bytes before the point data, chunk headers included, must be copied unchanged.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + first, after.begin()));
        // Bytes after the point data must also be unchanged, so only [first, first + size) may
        // differ.
        EXPECT_TRUE(std::equal(before.begin() + first + size, before.end(), after.begin() + first + size));
        LwobRelease(base);
        LwobRelease(back);
    }
    // The temporary file was renamed away: only the template and the output remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);
}

// PNTS is the last chunk and holds one point, so the file's final 12 bytes are exactly that point.
TEST_F(TemplateWriter, PointsAreBigEndianFloatsAndALastPntsEndsTheFile)
{
    // An odd chunk of 1234 bytes before PNTS is copied as it is.
    const std::string templatePath = folder + "/t.lwo";
    Bytes junk(1234);
    // The byte pattern is i * 7 cut to eight bits (i = 40 gives 24), so a shifted or truncated
    // copy shows up in the comparison below.
    for (size_t i = 0; i < junk.size(); i++) junk[i] = (uint8_t)(i * 7);
    ASSERT_TRUE(WriteBytes(templatePath, Form({Chunk("JUNK", junk), Chunk("PNTS", Points({{0, 0, 0}}))})));
    const Vec3f point = {1.0f, 2.0f, 3.0f};
    const std::string out = folder + "/out.lwo";
    ASSERT_EQ(WriteLwobFromTemplate(templatePath.c_str(), out.c_str(), 1, &point, why, sizeof why), 1);
    const Bytes bytes = ReadBytes(out);
    const Bytes tail(bytes.end() - 12, bytes.end());
    // IEEE 754 single floats, big-endian: 1.0f is 3f800000, 2.0f is 40000000, 3.0f is 40400000.
    EXPECT_EQ(tail, (Bytes{0x3f, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0}));
    const Bytes before = ReadBytes(templatePath);
    // Everything before the last 12 bytes equals the template.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end() - 12), Bytes(before.begin(), before.end() - 12));
}

// Six spellings, each resolving to the template: the plain path, a doubled slash, a "." step, a
// "sub/.." detour, a symbolic link and a hard link. Each must return 0 with the fixed reason and
// leave the template's bytes as they were.
TEST_F(TemplateWriter, RefusesToWriteOverTheTemplateUnderAnySpelling)
{
    const std::string templatePath = TemplateFrom("blenderlwo_box0_5.lwo");
    const Bytes original = ReadBytes(templatePath);
    ASSERT_EQ(symlink(templatePath.c_str(), (folder + "/link.lwo").c_str()), 0);
    ASSERT_EQ(link(templatePath.c_str(), (folder + "/hard.lwo").c_str()), 0);
    // The "sub/.." spelling only resolves if sub exists.
    mkdir((folder + "/sub").c_str(), 0700);
    // Eight points match the template's count, so any refusal comes from the output path, not the
    // count.
    const Vec3f points[8] = {};
    for (const std::string& spelling :
         {templatePath, folder + "//template.lwo", folder + "/./template.lwo", folder + "/sub/../template.lwo",
          folder + "/link.lwo", folder + "/hard.lwo"}) {
        SCOPED_TRACE(spelling);
        // Cleared so a reason left by the previous spelling cannot pass the check.
        why[0] = 0;
        EXPECT_EQ(WriteLwobFromTemplate(templatePath.c_str(), spelling.c_str(), 8, points, why, sizeof why), 0);
        EXPECT_STREQ(why, "Can't save over base model");
        EXPECT_EQ(ReadBytes(templatePath), original);
    }
}

TEST_F(TemplateWriter, ATemplateOfAnotherModelOrNoneWritesNothing)
{
    const std::string templatePath = TemplateFrom("blenderlwo_box0_5.lwo");   // 8 points
    const std::string out = folder + "/out.lwo";
    const Vec3f points[9] = {};
    EXPECT_EQ(WriteLwobFromTemplate(templatePath.c_str(), out.c_str(), 9, points, why, sizeof why), 0);
    // The reason names the output path and both counts.
    EXPECT_EQ(std::string(why), "Can't save " + out + ": the template holds 8 points, not 9");
    // Refusing leaves no output file behind.
    EXPECT_FALSE(std::filesystem::exists(out));

    EXPECT_EQ(WriteLwobFromTemplate((folder + "/none.lwo").c_str(), out.c_str(), 8, points, why, sizeof why), 0);
    // The reason carries the system's error text for the missing template.
    EXPECT_NE(strstr(why, "No such file or directory"), nullptr) << why;
    EXPECT_EQ(WriteLwobFromTemplate("", out.c_str(), 8, points, why, sizeof why), 0);
    EXPECT_FALSE(std::filesystem::exists(out));

    // An output in a folder that does not exist: refused with the reason, and
    // an existing file under the output name is never left half written.
    EXPECT_EQ(WriteLwobFromTemplate(templatePath.c_str(), (folder + "/no/out.lwo").c_str(), 8, points, why, sizeof why), 0);
    EXPECT_NE(strstr(why, "No such file or directory"), nullptr) << why;
    // Only template.lwo is left: neither an output nor a temporary file was made in the test
    // folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// Each write of a single file reads the template as it is now: changed in
// place (same file, same size) or replaced, the new one is what is copied.
TEST_F(TemplateWriter, AChangedTemplateIsReadAgain)
{
    const std::string templatePath = folder + "/t.lwo";
    const std::string out = folder + "/out.lwo";
    // The expected output is built by the same function with the new point, so a whole-file
    // comparison checks both the copied chunks and the point data.
    auto TemplateWith = [](char fill, std::vector<Vec3f> points) {
        return Form({Chunk("JUNK", Bytes(6, (uint8_t)fill)), Chunk("PNTS", Points(points)), Chunk("TAIL", Bytes(2, (uint8_t)fill))});
    };
    const Vec3f point = {1, 2, 3};
    auto WritesFrom = [&](char fill) {
        SCOPED_TRACE(std::string("template filled with ") + fill);
        ASSERT_EQ(WriteLwobFromTemplate(templatePath.c_str(), out.c_str(), 1, &point, why, sizeof why), 1) << why;
        EXPECT_EQ(ReadBytes(out), TemplateWith(fill, {point}));
    };

    // Each template has a different fill byte, so the output shows which version of the template
    // was copied.
    ASSERT_TRUE(WriteBytes(templatePath, TemplateWith('a', {{9, 9, 9}})));
    WritesFrom('a');
    ASSERT_TRUE(WriteBytes(templatePath, TemplateWith('b', {{9, 9, 9}})));   // in place, same size
    WritesFrom('b');
    const std::string other = folder + "/other.lwo";
    ASSERT_TRUE(WriteBytes(other, TemplateWith('c', {{9, 9, 9}})));
    // The rename puts a different file in place under the template's name.
    ASSERT_EQ(rename(other.c_str(), templatePath.c_str()), 0);
    WritesFrom('c');
    ASSERT_TRUE(WriteBytes(templatePath, TemplateWith('d', {{9, 9, 9}, {9, 9, 9}})));
    // A two-point template is refused, and the reason reports its count of 2.
    EXPECT_EQ(WriteLwobFromTemplate(templatePath.c_str(), out.c_str(), 1, &point, why, sizeof why), 0);
    EXPECT_EQ(std::string(why), "Can't save " + out + ": the template holds 2 points, not 1");

    ASSERT_TRUE(WriteBytes(templatePath, TemplateWith('e', {{9, 9, 9}})));
    // A matching template after the refusal writes again, so a refusal does not block later
    // writes.
    WritesFrom('e');

    // The output is made as any new file: mode 0666 less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    // With a umask of 022, for example, the output mode is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}

// The template folder lies two levels below the test folder and does not exist at first, so the
// call under test must make it.
class TemplateFile : public TemplateWriter {
protected:
    std::string TemplateFolder() const { return folder + "/cache/tavrin"; }
};

TEST_F(TemplateFile, CopyLandsInAPrivateFolderOfTheUserCache)
{
    const Bytes bytes = ReadBytes(Shared + "java3d_redcone.lwo");
    char path[256];
    // path receives the full name of the written copy.
    ASSERT_TRUE(WriteTemplateFile(TemplateFolder().c_str(), bytes.data(), bytes.size(), path, sizeof path, why, sizeof why)) << why;
    EXPECT_EQ(std::string(path), folder + "/cache/tavrin/template.lwo");
    EXPECT_EQ(ReadBytes(path), bytes);
    struct stat st;
    // lstat reports on the folder's own entry, not on a link target.
    ASSERT_EQ(lstat((folder + "/cache/tavrin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second copy replaces the first and leaves no temporary file behind.
    ASSERT_TRUE(WriteTemplateFile(TemplateFolder().c_str(), bytes.data(), 100, path, sizeof path, why, sizeof why));
    EXPECT_EQ(ReadBytes(path).size(), 100u);
    // One entry: the second copy replaced the first, with no temporary file left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/cache/tavrin"), {}), 1);

}

TEST(UserCacheFolder, XdgCacheHomeWhenAbsoluteElseTheHomeFolders)
{
    const char* oldXdg = getenv("XDG_CACHE_HOME");
    const char* oldHome = getenv("HOME");
    // Copied into strings because the setenv calls below may invalidate the pointers getenv
    // returned.
    const std::string keptXdg = oldXdg ? oldXdg : "", keptHome = oldHome ? oldHome : "";
    setenv("XDG_CACHE_HOME", "/x/cache", 1);
    // The trailing slash checks that the result has no doubled slash.
    setenv("HOME", "/h/anna/", 1);
    EXPECT_EQ(UserCacheFolder(), "/x/cache");
    EXPECT_EQ(DefaultTemplateFolder(), "/x/cache/tavrin");
    setenv("XDG_CACHE_HOME", "relative", 1);   // not used
    EXPECT_EQ(UserCacheFolder(), "/h/anna/.cache");
    unsetenv("XDG_CACHE_HOME");
    setenv("HOME", "relative", 1);             // the password database's folder instead
    const std::string fromDatabase = UserCacheFolder();
    // The result from the password database is either empty or absolute, and never built from the
    // relative HOME.
    EXPECT_TRUE(fromDatabase.empty() || (fromDatabase[0] == '/' && fromDatabase.find("relative") == std::string::npos))
        << fromDatabase;
    // Restores the environment, or removes the variables if they were unset before.
    if (oldXdg) setenv("XDG_CACHE_HOME", keptXdg.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    if (oldHome) setenv("HOME", keptHome.c_str(), 1);
    else unsetenv("HOME");
}

TEST_F(TemplateFile, LinksOfTheUserAreFollowedOnlyToFolders)
{
    const Bytes bytes = {1, 2, 3, 4};
    char path[256];
    // The template's name is a link to someone's file: the link is replaced,
    // the file it points to stays as it was.
    mkdir((folder + "/cache").c_str(), 0700);
    mkdir((folder + "/cache/tavrin").c_str(), 0700);
    ASSERT_TRUE(WriteBytes(folder + "/victim", Bytes{9, 9}));
    // The template's name is a link to a file outside the cache; afterwards that file is unchanged
    // and path holds the new bytes, so the link itself was replaced.
    ASSERT_EQ(symlink((folder + "/victim").c_str(), (folder + "/cache/tavrin/template.lwo").c_str()), 0);
    ASSERT_TRUE(WriteTemplateFile(TemplateFolder().c_str(), bytes.data(), bytes.size(), path, sizeof path, why, sizeof why)) << why;
    EXPECT_EQ(ReadBytes(folder + "/victim"), (Bytes{9, 9}));
    EXPECT_EQ(ReadBytes(path), bytes);

    // The folder itself is a link the user made: followed, so the copy lands
    // where the link points and every later write finds it there.
    std::filesystem::remove_all(folder + "/cache/tavrin");
    mkdir((folder + "/elsewhere").c_str(), 0700);
    // This time the template folder itself is a link to a real folder.
    ASSERT_EQ(symlink((folder + "/elsewhere").c_str(), (folder + "/cache/tavrin").c_str()), 0);
    ASSERT_TRUE(WriteTemplateFile(TemplateFolder().c_str(), bytes.data(), bytes.size(), path, sizeof path, why, sizeof why))
        << why;
    EXPECT_EQ(ReadBytes(folder + "/elsewhere/template.lwo"), bytes);
    EXPECT_EQ(ReadBytes(path), bytes);
    // A link to something that is not a folder is refused.
    std::filesystem::remove(folder + "/cache/tavrin");
    // The template folder is a link to a regular file, so the call must fail and leave that file's
    // bytes alone.
    ASSERT_EQ(symlink((folder + "/victim").c_str(), (folder + "/cache/tavrin").c_str()), 0);
    EXPECT_FALSE(WriteTemplateFile(TemplateFolder().c_str(), bytes.data(), bytes.size(), path, sizeof path, why, sizeof why));
    EXPECT_NE(strstr(why, "not a folder"), nullptr) << why;
    EXPECT_EQ(ReadBytes(folder + "/victim"), (Bytes{9, 9}));
}

}  // namespace
