// The file unit: replacing a file as a plain write would (write protection,
// links, names at the length limit), finding the same file under another
// spelling, and clearing what a killed run left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "core/base/file_io.h"
#include "core/lwob_bytes.h"

namespace {

std::set<std::string> FilesIn(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

class FileIo : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeTempFolder(); }
    void TearDown() override
    {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
};

TEST_F(FileIo, ReplacingHonoursWriteProtectionAndLinksAsAPlainWriteWould)
{
    const std::string file = folder + "/frame.lwo";
    ASSERT_TRUE(WriteBytes(file, Bytes{1, 2}));
    ASSERT_EQ(WriteFileReplacing(file.c_str(), "abc", 3), 0);
    EXPECT_EQ(ReadBytes(file), (Bytes{'a', 'b', 'c'}));

    // Write-protected for everyone: refused, for root as well, and kept.
    chmod(file.c_str(), 0444);
    EXPECT_EQ(WriteFileReplacing(file.c_str(), "xyz", 3), EACCES);
    EXPECT_EQ(ReadBytes(file), (Bytes{'a', 'b', 'c'}));
    chmod(file.c_str(), 0644);

    // A link is written through: the link stays a link, its file changes.
    const std::string link = folder + "/link.lwo";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    ASSERT_EQ(WriteFileReplacing(link.c_str(), "new", 3), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(file), (Bytes{'n', 'e', 'w'}));
    // ... and a link to a protected file is refused like the file.
    chmod(file.c_str(), 0444);
    EXPECT_EQ(WriteFileReplacing(link.c_str(), "no", 2), EACCES);
    chmod(file.c_str(), 0644);

    // A folder is not a file to replace.
    EXPECT_EQ(WriteFileReplacing(folder.c_str(), "x", 1), EISDIR);
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"frame.lwo", "link.lwo"}));
}

TEST_F(FileIo, TemporaryNamesFitWheneverTheFinalNameFits)
{
    for (size_t length : {240u, 250u, 255u}) {
        const std::string own = std::string(length - 9, 'n') + ".0001.lwo";
        ASSERT_EQ(own.size(), length);
        const std::string path = folder + "/" + own;
        EXPECT_EQ(WriteFileReplacing(path.c_str(), "data", 4), 0) << length;
        EXPECT_EQ(ReadBytes(path).size(), 4u) << length;
    }
    EXPECT_EQ(FilesIn(folder).size(), 3u);   // no temporary file left
}

TEST_F(FileIo, TheSameFileUnderAnotherSpellingIsFound)
{
    const std::string pose = folder + "/head.0001.lwo";
    ASSERT_TRUE(WriteBytes(pose, Bytes{1}));
    ASSERT_TRUE(WriteBytes(folder + "/other.lwo", Bytes{1}));
    ASSERT_EQ(link(pose.c_str(), (folder + "/hard.lwo").c_str()), 0);
    ASSERT_EQ(symlink(pose.c_str(), (folder + "/soft.lwo").c_str()), 0);
    const std::vector<std::string> inputs = {folder + "/missing.lwo", folder + "/other.lwo", pose};
    size_t output = 9, input = 9;
    for (const std::string& spelling :
         {pose, folder + "//head.0001.lwo", folder + "/./head.0001.lwo", folder + "/hard.lwo", folder + "/soft.lwo"}) {
        ASSERT_TRUE(FindSameFile({folder + "/new.lwo", spelling}, inputs, &output, &input)) << spelling;
        EXPECT_EQ(output, 1u);
        EXPECT_EQ(input, 2u);
    }
    EXPECT_FALSE(FindSameFile({folder + "/new.lwo", folder + "/missing.lwo"}, inputs, &output, &input));
}

TEST_F(FileIo, StaleTemporariesOfTheSequenceAreRemovedAndNothingElse)
{
    const char* const stale[] = {".talk.0007.lwo.Ab12Cd", ".talk.0150.lwo.zzzzzz", ".talk.12345.lwo.A1b2C3"};
    const char* const kept[] = {"talk.0007.lwo", ".talk.0007.lwo", ".talk.x.lwo.Ab12Cd", ".other.0007.lwo.Ab12Cd",
                                ".talk.0007.lwo.Ab12", ".talk.0007.obj.Ab12Cd", ".talk..lwo.Ab12Cd"};
    for (const char* name : stale) ASSERT_TRUE(WriteBytes(folder + "/" + name, Bytes{0}));
    for (const char* name : kept) ASSERT_TRUE(WriteBytes(folder + "/" + name, Bytes{0}));
    EXPECT_EQ(RemoveStaleTemporaries(folder.c_str(), "talk.", ".lwo"), 3);
    EXPECT_EQ(FilesIn(folder), std::set<std::string>(std::begin(kept), std::end(kept)));
}

TEST_F(FileIo, MakingAFolderPathLeavesExistingFoldersAlone)
{
    const std::string own = folder + "/mine";
    mkdir(own.c_str(), 0555);
    char why[512];
    // Root may make folders inside it; anyone else is refused with the reason.
    if (geteuid() == 0)
        ASSERT_TRUE(MakeFolderPath((own + "/a/b").c_str(), 0700, why, sizeof why)) << why;
    else
        EXPECT_FALSE(MakeFolderPath((own + "/a/b").c_str(), 0700, why, sizeof why));
    struct stat st;
    ASSERT_EQ(stat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0555u);   // never chmod a folder the program did not make
    ASSERT_TRUE(WriteBytes(folder + "/file", Bytes{0}));
    EXPECT_FALSE(MakeFolderPath((folder + "/file/sub").c_str(), 0700, why, sizeof why));
}

}  // namespace
