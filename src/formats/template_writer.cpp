#include "formats/template_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "formats/byte_order.h"

static uint32_t BigU32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Writes every iovec in turn, going on after short writes.
static int WriteAll(int fd, struct iovec* parts, int count)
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

// A name for the temporary file beside path, of the form mkstemp uses:
// ".NAME.XXXXXX" with six letters or digits that change with every try.
static void TemporaryName(const char* path, std::string& temp)
{
    static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local uint64_t state = 0;
    if (state == 0) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        state = ((uint64_t)getpid() << 32) ^ (uint64_t)now.tv_nsec ^ ((uint64_t)now.tv_sec << 20) ^ 1;
    }
    const char* slash = strrchr(path, '/');
    const char* own = slash ? slash + 1 : path;
    temp.assign(path, (size_t)(own - path));
    temp += '.';
    temp += own;
    temp += '.';
    // xorshift64: cheap, and different in every process and every call.
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    uint64_t bits = state;
    for (int i = 0; i < 6; i++, bits /= 62) temp += Letters[bits % 62];
}

static int WritePartsReplacing(const char* path, struct iovec* parts, int count)
{
    // The temporary file sits beside the target, so the rename stays inside
    // one file system and replaces the target in one step. It is created
    // with mode 0666, which the umask trims as for any new file.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        TemporaryName(path, temp);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return errno;
    }
    if (fd < 0) return EEXIST;
    int error = WriteAll(fd, parts, count);
    if (close(fd) != 0 && !error) error = errno;
    if (!error && rename(temp.c_str(), path) != 0) error = errno;
    if (error) unlink(temp.c_str());
    return error;
}

int WriteFileReplacing(const char* path, const void* data, size_t size)
{
    struct iovec part = {const_cast<void*>(data), size};
    return WritePartsReplacing(path, &part, 1);
}

// The template as last read, kept for the next write: a sequence export
// writes every frame from the same template. It is used again only for the
// same path while the file there keeps its device, inode, size and change
// times. A file whose change time was within TrustAfter of the moment it was
// read could still change again within the file system's clock tick without
// a new time, so such a copy is read again each time until it is older.
struct TemplateCopy {
    std::string path;
    struct stat st;
    struct timespec readAt;
    bool trusted = false;
    std::vector<uint8_t> bytes;
    size_t pntsData = 0;
    uint32_t pntsSize = 0;
};
static const int64_t TrustAfterNanoseconds = 2000000000;

static int64_t Nanoseconds(const struct timespec& t) { return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec; }

static bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           Nanoseconds(a.st_mtim) == Nanoseconds(b.st_mtim) && Nanoseconds(a.st_ctim) == Nanoseconds(b.st_ctim);
}

// Reads the template at path (whose stat is st) into copy and finds its PNTS
// chunk. Returns false with the status line set when it cannot be used.
static bool ReadTemplate(const char* templatePath, const struct stat& st, const char* outputPath,
                         TemplateCopy& copy)
{
    copy.trusted = false;
    copy.path.clear();
    struct timespec readAt;
    clock_gettime(CLOCK_REALTIME, &readAt);
    const int fd = open(templatePath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ShowStatusNow("Can't save %s: can't read the template %s: %s", outputPath, templatePath,
                      strerror(errno));
        return false;
    }
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        ShowStatusNow("Can't save %s: the template %s is not a regular file", outputPath, templatePath);
        return false;
    }
    // One read of the whole template.
    const size_t size = (size_t)opened.st_size;
    copy.bytes.resize(size);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, copy.bytes.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    if (got != size) {
        ShowStatusNow("Can't save %s: can't read the template %s", outputPath, templatePath);
        return false;
    }

    // Find the PNTS chunk: everything before its data is the head, everything
    // after it the tail, both copied unchanged.
    const uint8_t* data = copy.bytes.data();
    size_t pos = 12, pntsData = 0;
    uint32_t pntsSize = 0;
    bool found = false;
    while (size >= 12 && pos + 8 <= size) {
        const uint32_t n = BigU32(data + pos + 4);
        if (n > size - pos - 8) break;
        if (!memcmp(data + pos, "PNTS", 4)) {
            pntsData = pos + 8;
            pntsSize = n;
            found = true;
            break;
        }
        pos += 8 + (size_t)n;
    }
    if (size < 12 || memcmp(data + 8, "LWOB", 4) != 0 || !found) {
        ShowStatusNow("Can't save %s: the template %s has no PNTS chunk", outputPath, templatePath);
        return false;
    }
    copy.path = templatePath;
    copy.st = opened;
    copy.readAt = readAt;
    copy.pntsData = pntsData;
    copy.pntsSize = pntsSize;
    // The file may have been replaced between the stat and the open; then
    // this copy is of the file now there, and the next call reads it again.
    copy.trusted = SameFile(opened, st) &&
                   Nanoseconds(opened.st_ctim) + TrustAfterNanoseconds < Nanoseconds(readAt) &&
                   Nanoseconds(opened.st_mtim) + TrustAfterNanoseconds < Nanoseconds(readAt);
    return true;
}

int32_t WriteLwobFromTemplate(const char* templatePath, const char* outputPath, int32_t pointCount,
                              const Vec3f* points)
{
    if (!templatePath || !templatePath[0]) {
        ShowStatusNow("Can't save %s: no base model loaded", outputPath);
        return 0;
    }
    if (pointCount <= 0) {
        // 0 means nothing was written: a model without points has nothing to save.
        ShowStatusNow("Can't save %s: no points to write", outputPath);
        return 0;
    }
    struct stat templateStat, outputStat;
    if (stat(templatePath, &templateStat) != 0) {
        ShowStatusNow("Can't save %s: can't read the template %s: %s", outputPath, templatePath,
                      strerror(errno));
        return 0;
    }
    if (!S_ISREG(templateStat.st_mode)) {
        ShowStatusNow("Can't save %s: the template %s is not a regular file", outputPath, templatePath);
        return 0;
    }
    // Identity, not spelling: a link, "..", a doubled slash or a hard link all
    // name the same file.
    if (stat(outputPath, &outputStat) == 0 && outputStat.st_dev == templateStat.st_dev &&
        outputStat.st_ino == templateStat.st_ino) {
        ShowStatusNow("Can't save over base model");
        return 0;
    }

    static TemplateCopy copy;
    if (!(copy.trusted && copy.path == templatePath && SameFile(copy.st, templateStat)) &&
        !ReadTemplate(templatePath, templateStat, outputPath, copy))
        return 0;
    const size_t size = copy.bytes.size();
    const size_t pntsData = copy.pntsData;
    const uint32_t pntsSize = copy.pntsSize;
    if ((uint64_t)pntsSize != 12 * (uint64_t)pointCount) {
        // Copying the old size over new points would make a file that no
        // reader can trust.
        ShowStatusNow("Can't save %s: the template holds %u points, not %d", outputPath, pntsSize / 12,
                      pointCount);
        return 0;
    }

    // The new points go straight into the PNTS data of the kept copy, which
    // every write fills anew, so the whole file goes out in one write.
    static_assert(sizeof(Vec3f) == 12, "points are written as three floats each");
    uint8_t* data = copy.bytes.data();
    SwapWordBytes(points, data + pntsData, 3 * (size_t)pointCount);
    struct iovec parts[1] = {{data, size}};
    const int error = WritePartsReplacing(outputPath, parts, 1);
    if (error) {
        ShowStatusNow("Can't save %s: %s", outputPath, strerror(error));
        return 0;
    }
    return pointCount;
}
