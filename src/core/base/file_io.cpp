#include "core/base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/base/reasons.h"

int OpenRegularFile(const char* fileName, struct stat* st, char* why, size_t whySize)
{
    // O_NONBLOCK so that a named pipe cannot hang the program before fstat
    // shows it is no regular file.
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SayWhy(why, whySize, "%s", strerror(errno));
        return -1;
    }
    if (fstat(fd, st) != 0) {
        SayWhy(why, whySize, "%s", strerror(errno));
        close(fd);
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        SayWhy(why, whySize, "%s", S_ISDIR(st->st_mode) ? strerror(EISDIR) : "not a regular file");
        close(fd);
        return -1;
    }
    return fd;
}

int64_t ReadAll(int fd, uint8_t* data, size_t want, char* why, size_t whySize)
{
    size_t got = 0;
    while (got < want) {
        const ssize_t n = read(fd, data + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            SayWhy(why, whySize, "%s", strerror(errno));
            return -1;
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    return (int64_t)got;
}

bool ReadWholeFile(const char* fileName, std::unique_ptr<uint8_t[]>& data, size_t& size, char* why,
                   size_t whySize, uint64_t maxSize)
{
    struct stat st;
    const int fd = OpenRegularFile(fileName, &st, why, whySize);
    if (fd < 0) return false;
    if ((uint64_t)st.st_size > maxSize) {
        SayWhy(why, whySize, "file too large (%lld bytes)", (long long)st.st_size);
        close(fd);
        return false;
    }
    const size_t want = (size_t)st.st_size;
    data.reset(new uint8_t[want ? want : 1]);
    const int64_t got = ReadAll(fd, data.get(), want, why, whySize);
    close(fd);
    if (got < 0) {
        data.reset();
        return false;
    }
    size = (size_t)got;
    return true;
}

// Writes every iovec in turn, going on after short writes.
static int WriteAllParts(int fd, struct iovec* parts, int count)
{
    while (count > 0) {
        const ssize_t n = writev(fd, parts, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        size_t done = (size_t)n;
        while (count > 0 && done >= parts->iov_len) {
            done -= parts->iov_len;
            parts++;
            count--;
        }
        if (count > 0) {
            parts->iov_base = (uint8_t*)parts->iov_base + done;
            parts->iov_len -= done;
        }
    }
    return 0;
}

// [SECTION] Temporary files

// Every temporary file of the program is ".NAME.tavrin-XXXXXX": the mark
// tells it from the temporary files of other programs, which look alike.
static const char TemporaryMark[] = ".tavrin-";
static const size_t TemporaryMarkLength = sizeof TemporaryMark - 1;
static const size_t TemporaryRandomLength = 6;

static bool IsTemporaryName(const char* name)
{
    const size_t length = strlen(name);
    if (name[0] != '.' || length < 2 + TemporaryMarkLength + TemporaryRandomLength) return false;
    const char* random = name + length - TemporaryRandomLength;
    if (strncmp(random - TemporaryMarkLength, TemporaryMark, TemporaryMarkLength)) return false;
    for (size_t i = 0; i < TemporaryRandomLength; i++)
        if (!isalnum((unsigned char)random[i])) return false;
    return true;
}

// A name for the temporary file beside name, with letters and digits that
// change with every try. A long NAME is cut so that the temporary name fits
// wherever the final name fits.
static void TemporaryName(const char* name, std::string& temp)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t state = 0;
    if (state == 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        state = ((uint64_t)getpid() << 32) ^ (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 20) ^ 1;
    }
    const char* slash = strrchr(name, '/');
    const char* own = slash ? slash + 1 : name;
    temp.assign(name, (size_t)(own - name));
    temp += '.';
    temp.append(own, std::min(strlen(own), (size_t)NAME_MAX - 1 - TemporaryMarkLength - TemporaryRandomLength));
    temp += TemporaryMark;
    // xorshift64: cheap, and different in every process and every call.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    uint64_t bits = state;
    for (size_t i = 0; i < TemporaryRandomLength; i++, bits /= 62) temp += Letters[bits % 62];
}

static bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A writer holds an exclusive lock on its temporary file from the moment it
// makes it until the file has its final name, so a temporary file that can
// be locked belongs to no running program. False when a clean-up took the
// new file before it was locked: the writer tries another name.
static bool HoldTemporary(int folderFd, const std::string& temp, int fd)
{
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A file system without locks: nobody can clean it up either.
        return errno != EWOULDBLOCK;
    }
    struct stat held, named;
    return fstat(fd, &held) == 0 && fstatat(folderFd, temp.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           SameFile(held, named);
}

static int RemoveStaleTemporariesIn(int folderFd)
{
    const int listFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) close(listFd);
        return 0;
    }
    rewinddir(dir);
    int removed = 0;
    while (const struct dirent* entry = readdir(dir)) {
        if (!IsTemporaryName(entry->d_name)) continue;
        const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        // Shared: two clean-ups may both take it, but never while its writer
        // holds it. The name must still be the file that was locked.
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_SH | LOCK_NB) == 0 &&
            fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named) &&
            unlinkat(folderFd, entry->d_name, 0) == 0)
            removed++;
        close(fd);
    }
    closedir(dir);
    return removed;
}

int RemoveStaleTemporaries(const char* folder)
{
    const int folderFd = open(folder && folder[0] ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return 0;
    const int removed = RemoveStaleTemporariesIn(folderFd);
    close(folderFd);
    return removed;
}

// What a run killed outright (SIGKILL, power loss) left in a folder goes
// before this process first writes there: once per folder, so that a
// thousand frames do not read the folder a thousand times.
static void RemoveStaleTemporariesOnce(int folderFd)
{
    static std::vector<std::pair<dev_t, ino_t>> cleaned;
    struct stat st;
    if (fstat(folderFd, &st) != 0) return;
    const std::pair<dev_t, ino_t> folder(st.st_dev, st.st_ino);
    if (std::find(cleaned.begin(), cleaned.end(), folder) != cleaned.end()) return;
    cleaned.push_back(folder);
    RemoveStaleTemporariesIn(folderFd);
}

// The temporary file being written, for a signal handler to remove.
static char temporaryInProgress[PATH_MAX + 1];
static volatile sig_atomic_t temporaryFolderFd = -1;
static volatile sig_atomic_t temporaryPending = 0;

void RemoveTemporaryInProgress()
{
    if (temporaryPending) {
        unlinkat((int)temporaryFolderFd, temporaryInProgress, 0);
        temporaryPending = 0;
    }
}

static void NoteTemporary(int folderFd, const std::string& temp)
{
    temporaryPending = 0;
    if (temp.size() > PATH_MAX) return;
    memcpy(temporaryInProgress, temp.c_str(), temp.size() + 1);
    temporaryFolderFd = folderFd;
    temporaryPending = 1;
}

// [SECTION] Replacing a file

// The new file takes the owner, group and mode of the one it replaces, as
// far as this user may set them: root gives it back to its owner, a user
// may give it a group of theirs; what is refused is left as it is. Set-id
// bits stay only on a file whose owner and group stayed.
static void KeepOwnerAndMode(int fd, const struct stat& old)
{
    struct stat now;
    if (fstat(fd, &now) != 0) return;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // EPERM for another user or a group the user is not in: the file
        // stays as it was made.
        if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, (uid_t)-1, old.st_gid) != 0) errno = 0;
        if (fstat(fd, &now) != 0) return;
    }
    mode_t mode = old.st_mode & 07777;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) mode &= ~(mode_t)(S_ISUID | S_ISGID);
    // On failure it stays 0600, private.
    fchmod(fd, mode);
}

// The temporary file sits beside the target, so the rename stays inside one
// file system and replaces the target in one step. existing is the file the
// name holds now, or null.
static int ReplaceAt(int folderFd, const char* name, FileWriter write, void* context, mode_t mode,
                     const struct stat* existing)
{
    RemoveStaleTemporariesOnce(folderFd);
    std::string temp;
    int fd = -1, lockFd = -1;
    // No signal between making the file and noting it, or a handler could
    // miss it.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        TemporaryName(name, temp);
        // A replacement stays private until it has the mode of the file it
        // replaces.
        fd = openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    existing ? 0600 : mode);
        if (fd < 0) {
            error = errno;
            if (error != EEXIST) break;
            continue;
        }
        if (!HoldTemporary(folderFd, temp, fd)) {
            close(fd);
            fd = -1;
            continue;
        }
        // The lock lives on a second descriptor, so that closing the written
        // one still reports a late write error while the file is held.
        lockFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (lockFd < 0) {
            error = errno;
            unlinkat(folderFd, temp.c_str(), 0);
            close(fd);
            fd = -1;
            break;
        }
    }
    if (fd >= 0) NoteTemporary(folderFd, temp);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return error;
    error = write(fd, context);
    if (!error && existing) KeepOwnerAndMode(fd, *existing);
    if (close(fd) != 0 && !error) error = errno;
    // renameat replaces whatever has the name, a link included, without
    // following it.
    if (!error && renameat(folderFd, temp.c_str(), folderFd, name) != 0) error = errno;
    if (error) unlinkat(folderFd, temp.c_str(), 0);
    temporaryPending = 0;
    close(lockFd);
    return error;
}

// Writes into a pipe, a device or a file reachable only through a link, as
// a shell's redirect would. A pipe with no reader is refused (ENXIO) rather
// than waited for, which would hang the window.
static int WriteInto(const char* path, FileWriter write, void* context, bool regular)
{
    const int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (regular ? O_TRUNC : 0));
    if (fd < 0) return errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int error = errno;
        close(fd);
        return error;
    }
    if (S_ISREG(st.st_mode) != regular || S_ISBLK(st.st_mode)) {
        // It changed since it was looked at.
        close(fd);
        return S_ISBLK(st.st_mode) ? ENOTSUP : EAGAIN;
    }
    // Once open, a slow reader is waited for.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // A reader that leaves is a failed write, not the end of the program.
    sigset_t pipeSignal, before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipeSignal, &before);
    int error = write(fd, context);
    if (error == EPIPE && !sigismember(&before, SIGPIPE)) {
        const struct timespec now = {0, 0};
        sigtimedwait(&pipeSignal, nullptr, &now);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (close(fd) != 0 && !error) error = errno;
    return error;
}

// How path is to be written.
struct Target {
    std::string name;     // the name to replace: path, or the file a link leads to
    bool writeInto;       // not replaced but written into (a pipe, a device)
    bool exists;          // a regular file has the name; st is its stat
    struct stat st;
};

// A rename would ignore a write-protected file, turn a link into a plain file
// and put a regular file where a pipe or a device was, so all of them are
// honoured as a plain write would: a link is followed to its file, a pipe or
// a character device is written into, a disk is refused (ENOTSUP), and a file
// nobody may write (or this user may not) is refused. Returns 0 or the errno.
static int TargetFor(const char* path, Target& target)
{
    target.name = path;
    target.writeInto = false;
    target.exists = false;
    struct stat& st = target.st;
    if (stat(path, &st) != 0) {
        // Nothing there, or a dangling link: the new file takes the name.
        return errno == ENOENT ? 0 : errno;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISBLK(st.st_mode)) return ENOTSUP;
    if ((st.st_mode & 0222) == 0) return EACCES;   // write-protected, also for root
    if (!S_ISREG(st.st_mode)) {
        target.writeInto = true;
        return 0;
    }
    struct stat link;
    if (lstat(path, &link) != 0) return errno;
    if (S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        struct stat there;
        if (!realpath(path, resolved) || stat(resolved, &there) != 0 || !SameFile(there, st)) {
            // A file with no name of its own (/proc/self/fd/N of a deleted
            // file): only writing into it reaches it.
            if (access(path, W_OK) != 0) return errno;
            target.writeInto = true;
            return 0;
        }
        target.name = resolved;
    }
    if (access(target.name.c_str(), W_OK) != 0) return errno;
    target.exists = true;
    return 0;
}

struct PartList {
    struct iovec* parts;
    int count;
};

static int WritePartList(int fd, void* context)
{
    PartList* list = (PartList*)context;
    return WriteAllParts(fd, list->parts, list->count);
}

int WriteStreamReplacing(const char* path, FileWriter write, void* context)
{
    Target target;
    if (const int error = TargetFor(path, target)) return error;
    if (target.writeInto) return WriteInto(path, write, context, S_ISREG(target.st.st_mode));
    const size_t slash = target.name.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.name.substr(0, slash);
    const std::string own = slash == std::string::npos ? target.name : target.name.substr(slash + 1);
    if (own.empty()) return EISDIR;
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return errno;
    const int error = ReplaceAt(folderFd, own.c_str(), write, context, 0666, target.exists ? &target.st : nullptr);
    close(folderFd);
    return error;
}

int WritePartsReplacing(const char* path, struct iovec* parts, int count)
{
    PartList list = {parts, count};
    return WriteStreamReplacing(path, WritePartList, &list);
}

int WriteFileReplacing(const char* path, const void* data, size_t size)
{
    struct iovec part = {const_cast<void*>(data), size};
    return WritePartsReplacing(path, &part, 1);
}

int WriteFileReplacingIn(int folderFd, const char* name, const void* data, size_t size, mode_t mode)
{
    struct iovec part = {const_cast<void*>(data), size};
    PartList list = {&part, 1};
    struct stat st;
    const bool exists = fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    return ReplaceAt(folderFd, name, WritePartList, &list, mode, exists ? &st : nullptr);
}

bool FindSameFile(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                  size_t* output, size_t* input)
{
    std::vector<std::pair<dev_t, ino_t>> identities;
    std::vector<size_t> which;
    for (size_t i = 0; i < inputs.size(); i++) {
        struct stat st;
        if (stat(inputs[i].c_str(), &st) != 0) continue;
        identities.push_back({st.st_dev, st.st_ino});
        which.push_back(i);
    }
    if (identities.empty()) return false;
    for (size_t o = 0; o < outputs.size(); o++) {
        struct stat st;
        if (stat(outputs[o].c_str(), &st) != 0) continue;
        for (size_t k = 0; k < identities.size(); k++)
            if (identities[k].first == st.st_dev && identities[k].second == st.st_ino) {
                *output = o;
                *input = which[k];
                return true;
            }
    }
    return false;
}

bool MakeFolderPath(const char* path, mode_t mode, char* why, size_t whySize)
{
    if (!path || !path[0]) {
        SayWhy(why, whySize, "no folder named");
        return false;
    }
    const std::string folder = path;
    for (size_t at = 1; at <= folder.size(); at++) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), mode) == 0 || errno == EEXIST) continue;
        SayWhy(why, whySize, "can't make %s: %s", part.c_str(), strerror(errno));
        return false;
    }
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISDIR(st.st_mode)) {
        SayWhy(why, whySize, "%s is not a folder", path);
        return false;
    }
    return true;
}

// The home folder from $HOME, else the password database; empty without one.
static std::string HomeFolder()
{
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        const struct passwd* user = getpwuid(getuid());
        home = user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : nullptr;
    }
    if (!home) return "";
    std::string folder(home);
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// $NAME when it is an absolute path, else the home folder's fallback.
static std::string UserFolder(const char* variable, const char* underHome)
{
    const char* xdg = getenv(variable);
    if (xdg && xdg[0] == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? home : home + underHome;
}

std::string UserCacheFolder() { return UserFolder("XDG_CACHE_HOME", "/.cache"); }

std::string UserConfigFolder() { return UserFolder("XDG_CONFIG_HOME", "/.config"); }
