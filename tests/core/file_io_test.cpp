// The file unit: replacing a file as a plain write would (write protection,
// links, pipes and devices, its mode and owner, names at the length limit),
// finding the same file under another spelling, and clearing what a killed
// run left behind without touching what a running one is writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

TEST_F(FileIo, AReplacedFileKeepsItsModeOwnerAndGroup)
{
    const std::string file = folder + "/private.scene";
    const std::string link = folder + "/link.scene";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const bool root = geteuid() == 0;
    for (mode_t mode : {0600, 0640, 0604, 0660, 0200, 02750}) {
        char octal[16];
        snprintf(octal, sizeof octal, "mode %o", (unsigned)mode);
        SCOPED_TRACE(octal);
        ASSERT_TRUE(WriteBytes(file, Bytes{1}));
        if (root) {
            ASSERT_EQ(chown(file.c_str(), 1234, 5678), 0);
        }
        ASSERT_EQ(chmod(file.c_str(), mode), 0);
        for (const std::string& path : {file, link}) {
            ASSERT_EQ(WriteFileReplacing(path.c_str(), "abc", 3), 0);
            struct stat st;
            ASSERT_EQ(stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, mode);
            if (root) {
                EXPECT_EQ(st.st_uid, 1234u);
                EXPECT_EQ(st.st_gid, 5678u);
            }
        }
    }
    EXPECT_EQ(ReadBytes(file), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(FilesIn(folder), (std::set<std::string>{"private.scene", "link.scene"}));
}

// As another user: a file of a group the user shares keeps its group (not its
// owner, who is someone else); a group the user may not give is left; both
// keep their mode.
TEST_F(FileIo, AUserKeepsWhatAUserMaySet)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const uid_t user = 1234, colleague = 999;
    const gid_t ownGroup = 1234, sharedGroup = 4321, otherGroup = 5678;
    ASSERT_EQ(chown(folder.c_str(), user, ownGroup), 0);
    const std::string shared = folder + "/shared.scene", foreign = folder + "/pose.0001.lwo";
    const struct {
        std::string file;
        uid_t owner, ownerAfter;
        gid_t group, groupAfter;
    } files[] = {{shared, colleague, user, sharedGroup, sharedGroup}, {foreign, user, user, otherGroup, ownGroup}};
    for (const auto& f : files) {
        ASSERT_TRUE(WriteBytes(f.file, Bytes{1}));
        ASSERT_EQ(chown(f.file.c_str(), f.owner, f.group), 0);
        ASSERT_EQ(chmod(f.file.c_str(), 0660), 0);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(1, &sharedGroup) != 0 || setgid(ownGroup) != 0 || setuid(user) != 0) _exit(100);
        const int error = WriteFileReplacing(shared.c_str(), "new", 3);
        _exit(error ? error : WriteFileReplacing(foreign.c_str(), "new", 3));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << strerror(WEXITSTATUS(status));
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        struct stat st;
        ASSERT_EQ(stat(f.file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(st.st_uid, f.ownerAfter);
        EXPECT_EQ(st.st_gid, f.groupAfter);
        EXPECT_EQ(ReadBytes(f.file), (Bytes{'n', 'e', 'w'}));
    }
}

// A pipe, a device, or a link to one is written into as a shell's redirect
// would; it is never replaced by a regular file.
TEST_F(FileIo, SpecialFilesAreWrittenIntoNeverReplaced)
{
    const bool root = geteuid() == 0;
    const std::string fifo = folder + "/pipe.scene";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(symlink(fifo.c_str(), (folder + "/to-pipe.scene").c_str()), 0);
    // Root could replace the system's own /dev/null if this went wrong: it
    // writes through a node of its own instead.
    const std::string device = root ? folder + "/mynull" : "/dev/null";
    if (root) {
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    }
    ASSERT_EQ(symlink(device.c_str(), (folder + "/null.scene").c_str()), 0);
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(symlink(("/proc/self/fd/" + std::to_string(ends[1])).c_str(), (folder + "/out.scene").c_str()), 0);

    auto drain = [](int fd) {
        std::string got;
        char buffer[64];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0) got.append(buffer, (size_t)n);
        return got;
    };
    // No reader on the pipe yet: refused at once rather than waiting.
    EXPECT_EQ(WriteFileReplacing(fifo.c_str(), "abc", 3), ENXIO);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(WriteFileReplacing(fifo.c_str(), "abc", 3), 0);
    EXPECT_EQ(WriteFileReplacing((folder + "/to-pipe.scene").c_str(), "def", 3), 0);
    EXPECT_EQ(drain(reader), "abcdef");
    EXPECT_EQ(WriteFileReplacing(device.c_str(), "abc", 3), 0);
    EXPECT_EQ(WriteFileReplacing((folder + "/null.scene").c_str(), "abc", 3), 0);
    EXPECT_EQ(WriteFileReplacing((folder + "/out.scene").c_str(), "xyz", 3), 0);
    close(ends[1]);
    EXPECT_EQ(drain(ends[0]), "xyz");
    close(ends[0]);

    // A reader that leaves halfway: the write fails, the program goes on.
    struct Leaving {
        int reader;
    } leaving = {reader};
    auto leaveThenWrite = [](int fd, void* context) {
        close(static_cast<Leaving*>(context)->reader);
        return write(fd, "abc", 3) == 3 ? 0 : errno;
    };
    EXPECT_EQ(WriteStreamReplacing(fifo.c_str(), leaveThenWrite, &leaving), EPIPE);

    std::set<std::string> expected = {"pipe.scene", "to-pipe.scene", "null.scene", "out.scene"};
    struct stat st;
    if (root) {
        // A disk is never written into.
        const std::string disk = folder + "/disk";
        ASSERT_EQ(mknod(disk.c_str(), S_IFBLK | 0666, makedev(7, 250)), 0);
        EXPECT_EQ(WriteFileReplacing(disk.c_str(), "abc", 3), ENOTSUP);
        ASSERT_EQ(lstat(disk.c_str(), &st), 0);
        EXPECT_TRUE(S_ISBLK(st.st_mode));
        expected.insert({"mynull", "disk"});
    }
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    for (const char* name : {"/to-pipe.scene", "/null.scene", "/out.scene"})
        EXPECT_TRUE(std::filesystem::is_symlink(folder + name)) << name;
    EXPECT_EQ(FilesIn(folder), expected);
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

// A writer in another process, stopped halfway through its file until told
// to go on.
struct HalfWay {
    pid_t pid = -1;
    int told = -1, go = -1;   // the test's ends of the two pipes

    bool Start(const std::string& path)
    {
        int toldPipe[2], goPipe[2];
        if (pipe2(toldPipe, O_CLOEXEC) != 0 || pipe2(goPipe, O_CLOEXEC) != 0) return false;
        pid = fork();
        if (pid == 0) {
            close(toldPipe[0]);
            close(goPipe[1]);
            int ends[2] = {toldPipe[1], goPipe[0]};
            auto writeHalves = [](int fd, void* context) {
                const int* ends = static_cast<int*>(context);
                char c = 1;
                if (write(fd, "half", 4) != 4 || write(ends[0], &c, 1) != 1 || read(ends[1], &c, 1) != 1) return EIO;
                return write(fd, "done", 4) == 4 ? 0 : errno;
            };
            _exit(WriteStreamReplacing(path.c_str(), writeHalves, ends));
        }
        close(toldPipe[1]);
        close(goPipe[0]);
        told = toldPipe[0];
        go = goPipe[1];
        char c;
        return pid > 0 && read(told, &c, 1) == 1;
    }
    // The writer's exit status: its errno, or -1 when it was killed.
    int Finish(bool kill = false)
    {
        if (kill) ::kill(pid, SIGKILL);
        char c = 1;
        if (!kill && write(go, &c, 1) != 1) return -2;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -2;
        pid = -1;
        close(told);
        close(go);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ~HalfWay()
    {
        if (pid > 0) Finish(true);
    }
};

TEST_F(FileIo, OnlyTemporariesNoRunningProgramHoldsAreCleared)
{
    HalfWay live, killed;
    ASSERT_TRUE(live.Start(folder + "/live.scene"));
    // The second writer's own clean-up leaves the first one's file alone.
    ASSERT_TRUE(killed.Start(folder + "/t.glb"));
    ASSERT_EQ(FilesIn(folder).size(), 2u);
    EXPECT_EQ(killed.Finish(true), -1);
    std::string killedTemporary;
    for (const std::string& name : FilesIn(folder))
        if (name.rfind(".t.glb.tavrin-", 0) == 0) killedTemporary = name;
    ASSERT_FALSE(killedTemporary.empty());

    const std::string longStale = "." + std::string(240, 'n') + ".tavrin-Zz9Yy8";
    const char* const stale[] = {".take.0007.lwo.tavrin-Ab12Cd", longStale.c_str()};
    // Look-alikes: another program's temporary files, names without the whole
    // mark, and what is not a file.
    const char* const kept[] = {"take.0007.lwo", ".take.0007.lwo", ".take.0007.lwo.Ab12Cd", ".x.tavrin-Ab12",
                                "x.tavrin-Ab12Cd", ".x.tavrin-Ab_2Cd"};
    for (const char* name : stale) ASSERT_TRUE(WriteBytes(folder + "/" + name, Bytes{0}));
    for (const char* name : kept) ASSERT_TRUE(WriteBytes(folder + "/" + name, Bytes{0}));
    ASSERT_EQ(mkdir((folder + "/.d.tavrin-Ab12Cd").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo((folder + "/.p.tavrin-Ab12Cd").c_str(), 0600), 0);

    EXPECT_EQ(RemoveStaleTemporaries(folder.c_str()), 3);
    std::set<std::string> left = FilesIn(folder);
    EXPECT_FALSE(left.count(killedTemporary));
    for (const char* name : stale) EXPECT_FALSE(left.count(name)) << name;
    for (const char* name : kept) EXPECT_TRUE(left.count(name)) << name;
    EXPECT_TRUE(left.count(".d.tavrin-Ab12Cd") && left.count(".p.tavrin-Ab12Cd"));

    // The live writer still has its file, and finishes.
    EXPECT_EQ(live.Finish(), 0);
    EXPECT_EQ(ReadBytes(folder + "/live.scene"), (Bytes{'h', 'a', 'l', 'f', 'd', 'o', 'n', 'e'}));
    for (const std::string& name : FilesIn(folder)) EXPECT_EQ(name.find(".live.scene"), std::string::npos) << name;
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
