/*
 * Finds and writes the per-user template file, at a fixed path under the cache folder found from
 * XDG_CACHE_HOME, HOME or the password entry. WriteTemplateFile makes the cache folder chain, then
 * works through directory descriptors: it opens the TemplateFolder subfolder without following a
 * link, checks that it belongs to the current user, writes the bytes to a newly created temporary
 * file and renames that over TemplateName. Each failure is reported through SayWhy, and
 * WriteTemplateFile then leaves path unwritten.
 */
#include "formats/template_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "formats/reasons.h"

static const char TemplateFolder[] = "tavrin";
static const char TemplateName[] = "template.lwo";

// The per-user cache folder: $XDG_CACHE_HOME when it is an absolute path,
// else ~/.cache. Empty when there is no home folder to be found.
static std::string CacheFolder()
{
    const char* xdg = getenv("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is passed over, as the XDG base directory rules require.
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = getenv("HOME");
    if (!home || home[0] != '/') {
        const struct passwd* user = getpwuid(getuid());
        home = user && user->pw_dir && user->pw_dir[0] == '/' ? user->pw_dir : nullptr;
    }
    if (!home) return "";
    std::string folder(home);
    // A trailing slash is dropped, so "/home/u/" gives "/home/u/.cache"; a home of "/" keeps its
    // slash and gives "//.cache".
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/.cache";
}

bool TemplateFilePath(char* path, size_t size, char* why, size_t whySize)
{
    const std::string folder = CacheFolder();
    if (folder.empty()) {
        SayWhy(why, whySize, "no home folder for the template file");
        return false;
    }
    const int n = snprintf(path, size, "%s/%s/%s", folder.c_str(), TemplateFolder, TemplateName);
    // A negative n, or an n of size or more (a cut path), leaves path empty, so no caller can use
    // a partial one.
    if (n < 0 || (size_t)n >= size) {
        SayWhy(why, whySize, "the template path %s/%s/%s is too long", folder.c_str(), TemplateFolder,
               TemplateName);
        if (size) path[0] = 0;
        return false;
    }
    return true;
}

// mkdir -p with mode 0700 for every folder it has to create.
static bool MakeFolders(const std::string& folder)
{
    // at stops at every "/" and at the end, and the prefix before it is made in turn:
    // "/home/u/.cache" makes "/home", "/home/u", then "/home/u/.cache", each one already there
    // passing by EEXIST. Starting at 1 skips the empty prefix before a leading slash.
    for (size_t at = 1; at <= folder.size(); at++) {
        if (at < folder.size() && folder[at] != '/') continue;
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

bool WriteTemplateFile(const uint8_t* data, size_t size, char* path, size_t pathSize, char* why,
                       size_t whySize)
{
    char target[4096];
    if (!TemplateFilePath(target, sizeof target, why, whySize)) return false;
    // The target's length is checked against pathSize before anything is created, so a copy is
    // made only when its name can be handed back.
    if (strlen(target) >= pathSize) {
        SayWhy(why, whySize, "the template path %s is too long", target);
        return false;
    }
    const std::string cache = CacheFolder();
    if (!MakeFolders(cache)) {
        SayWhy(why, whySize, "can't make %s: %s", cache.c_str(), strerror(errno));
        return false;
    }
    const int cacheFd = open(cache.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (cacheFd < 0) {
        SayWhy(why, whySize, "can't open %s: %s", cache.c_str(), strerror(errno));
        return false;
    }
    if (mkdirat(cacheFd, TemplateFolder, 0700) != 0 && errno != EEXIST) {
        SayWhy(why, whySize, "can't make %s/%s: %s", cache.c_str(), TemplateFolder, strerror(errno));
        close(cacheFd);
        return false;
    }
    // Everything below works relative to the folder opened without following
    // a link, so nobody can point the copy somewhere else.
    const int folderFd = openat(cacheFd, TemplateFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(cacheFd);
    if (folderFd < 0) {
        SayWhy(why, whySize, "%s/%s is %s", cache.c_str(), TemplateFolder,
               errno == ELOOP || errno == ENOTDIR ? "not a folder of its own" : strerror(errno));
        return false;
    }
    struct stat st;
    // fstat on the opened descriptor checks the very folder that will be written in, not whatever
    // the name may point at later.
    if (fstat(folderFd, &st) != 0 || st.st_uid != getuid()) {
        SayWhy(why, whySize, "%s/%s belongs to another user", cache.c_str(), TemplateFolder);
        close(folderFd);
        return false;
    }
    // Group and other permission bits found on an existing folder are taken off.
    if ((st.st_mode & 077) != 0) fchmod(folderFd, 0700);

    char temp[64];
    int fd = -1;
    static unsigned counter = 0;
    // O_EXCL makes each name a new file: a name already taken (EEXIST) moves on to the next
    // counter value, any other error stops trying, and after 100 taken names the copy fails.
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        snprintf(temp, sizeof temp, "%s.%ld.%u.%ld", TemplateName, (long)getpid(), counter++,
                 (long)(clock() ^ time(nullptr)));
        fd = openat(folderFd, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        SayWhy(why, whySize, "can't write in %s/%s: %s", cache.c_str(), TemplateFolder, strerror(errno));
        close(folderFd);
        return false;
    }
    int error = 0;
    size_t done = 0;
    // write may take fewer bytes than asked; the loop goes on from where it stopped and tries
    // again after a signal.
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += (size_t)n;
    }
    // An error that close reports counts as a failed write.
    if (close(fd) != 0 && !error) error = errno;
    // renameat replaces whatever has the template's name, a link included,
    // without following it.
    if (!error && renameat(folderFd, temp, folderFd, TemplateName) != 0) error = errno;
    if (error) {
        // On any failure the temporary file is removed, so no partial copy stays in the folder.
        unlinkat(folderFd, temp, 0);
        SayWhy(why, whySize, "can't write %s: %s", target, strerror(error));
        close(folderFd);
        return false;
    }
    close(folderFd);
    snprintf(path, pathSize, "%s", target);
    return true;
}
