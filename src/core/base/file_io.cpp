#include "core/base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

// A name for the temporary file beside path: ".NAME.XXXXXX" with six letters
// or digits that change with every try. A long NAME is cut so that the
// temporary name fits wherever the final name fits.
static void TemporaryName(const char* path, std::string& temp)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static uint64_t state = 0;
    if (state == 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        state = ((uint64_t)getpid() << 32) ^ (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 20) ^ 1;
    }
    const char* slash = strrchr(path, '/');
    const char* own = slash ? slash + 1 : path;
    temp.assign(path, (size_t)(own - path));
    temp += '.';
    temp.append(own, std::min(strlen(own), (size_t)NAME_MAX - 8));
    temp += '.';
    // xorshift64: cheap, and different in every process and every call.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    uint64_t bits = state;
    for (int i = 0; i < 6; i++, bits /= 62) temp += Letters[bits % 62];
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

// The temporary file sits beside the target, so the rename stays inside one
// file system and replaces the target in one step.
static int ReplaceAt(int folderFd, const char* path, FileWriter write, void* context, mode_t mode)
{
    std::string temp;
    int fd = -1;
    // No signal between making the file and noting it, or a handler could
    // miss it.
    sigset_t all, before;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before);
    int error = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        TemporaryName(path, temp);
        fd = openat(folderFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0)
        error = errno;
    else
        NoteTemporary(folderFd, temp);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0) return error;
    error = write(fd, context);
    if (close(fd) != 0 && !error) error = errno;
    // renameat replaces whatever has the name, a link included, without
    // following it.
    if (!error && renameat(folderFd, temp.c_str(), folderFd, path) != 0) error = errno;
    if (error) unlinkat(folderFd, temp.c_str(), 0);
    temporaryPending = 0;
    return error;
}

// The name to replace for path: a rename would ignore a write-protected file
// and turn a link into a plain file, so both are honoured as a plain write
// would: a link is followed to its file, and a file nobody may write (or this
// user may not) is refused. Returns 0 or the errno.
static int TargetFor(const char* path, std::string& target)
{
    struct stat st;
    if (lstat(path, &st) != 0) {
        if (errno != ENOENT) return errno;
        target = path;
        return 0;
    }
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!realpath(path, resolved)) {
            if (errno != ENOENT) return errno;
            target = path;   // a dangling link: the new file takes its place
            return 0;
        }
        target = resolved;
        if (stat(resolved, &st) != 0) return errno;
    } else {
        target = path;
    }
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (access(target.c_str(), W_OK) != 0) return errno;
    if ((st.st_mode & 0222) == 0) return EACCES;   // write-protected, also for root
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
    std::string target;
    if (const int error = TargetFor(path, target)) return error;
    return ReplaceAt(AT_FDCWD, target.c_str(), write, context, 0666);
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

int RemoveStaleTemporaries(const char* folder, const char* prefix, const char* suffix)
{
    DIR* dir = opendir(folder && folder[0] ? folder : ".");
    if (!dir) return 0;
    const size_t prefixLength = strlen(prefix), suffixLength = strlen(suffix);
    int removed = 0;
    while (const struct dirent* entry = readdir(dir)) {
        // ".PREFIX<digits>SUFFIX.XXXXXX"
        const char* name = entry->d_name;
        const size_t length = strlen(name);
        if (length < 1 + prefixLength + 1 + suffixLength + 7 || name[0] != '.') continue;
        if (strncmp(name + 1, prefix, prefixLength)) continue;
        const char* tail = name + length - 7;
        if (tail[0] != '.') continue;
        bool random = true;
        for (int i = 1; i <= 6; i++) random = random && isalnum((unsigned char)tail[i]);
        if (!random || strncmp(tail - suffixLength, suffix, suffixLength)) continue;
        bool digits = true;
        for (const char* c = name + 1 + prefixLength; c < tail - suffixLength; c++) digits = digits && isdigit((unsigned char)*c);
        if (!digits || tail - suffixLength == name + 1 + prefixLength) continue;
        if (unlinkat(dirfd(dir), name, 0) == 0) removed++;
    }
    closedir(dir);
    return removed;
}

int WriteFileReplacingIn(int folderFd, const char* name, const void* data, size_t size, mode_t mode)
{
    struct iovec part = {const_cast<void*>(data), size};
    PartList list = {&part, 1};
    return ReplaceAt(folderFd, name, WritePartList, &list, mode);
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
