#include "core/formats/template_file.h"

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

#include "core/base/file_io.h"
#include "core/base/reasons.h"

static const char TemplateName[] = "template.lwo";

std::string DefaultTemplateFolder()
{
    const std::string cache = UserCacheFolder();
    return cache.empty() ? cache : cache + "/tavrin";
}

bool WriteTemplateFile(const char* folder, const uint8_t* data, size_t size, char* path, size_t pathSize,
                       char* why, size_t whySize)
{
    if (!folder || folder[0] != '/') {
        SayWhy(why, whySize, "no folder for the template file");
        return false;
    }
    char target[4096];
    const int n = snprintf(target, sizeof target, "%s/%s", folder, TemplateName);
    if (n < 0 || (size_t)n >= sizeof target || (size_t)n >= pathSize) {
        SayWhy(why, whySize, "the template path %s/%s is too long", folder, TemplateName);
        return false;
    }
    const std::string parent = std::string(folder).substr(0, std::string(folder).find_last_of('/'));
    if (!parent.empty() && !MakeFolderPath(parent.c_str(), 0700, why, whySize)) return false;
    if (mkdir(folder, 0700) != 0 && errno != EEXIST) {
        SayWhy(why, whySize, "can't make %s: %s", folder, strerror(errno));
        return false;
    }
    // The folder may be a link the user made (a cache kept on another disk):
    // it is followed when the user owns both the link and the folder it
    // names. Everything below works relative to the folder opened, so nobody
    // can point the copy elsewhere once it is checked.
    struct stat link;
    if (lstat(folder, &link) != 0) {
        SayWhy(why, whySize, "can't open %s: %s", folder, strerror(errno));
        return false;
    }
    if (S_ISLNK(link.st_mode) && link.st_uid != getuid()) {
        SayWhy(why, whySize, "%s is a link of another user", folder);
        return false;
    }
    const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        SayWhy(why, whySize, "%s is %s", folder, errno == ENOTDIR ? "not a folder" : strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(folderFd, &st) != 0 || st.st_uid != getuid()) {
        SayWhy(why, whySize, "%s belongs to another user", folder);
        close(folderFd);
        return false;
    }
    // A folder the user made keeps the permissions the user gave it; the
    // copy itself is private (0600).
    const int error = WriteFileReplacingIn(folderFd, TemplateName, data, size, 0600);
    if (error) {
        SayWhy(why, whySize, "can't write %s: %s", target, strerror(error));
        close(folderFd);
        return false;
    }
    close(folderFd);
    snprintf(path, pathSize, "%s", target);
    return true;
}
