#include "formats/template_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw/status.h"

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

static mode_t CreationMode()
{
    // The mode an ordinary open(O_CREAT, 0666) would give; umask can only be
    // read by setting it, and the program has one thread.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static int WritePartsReplacing(const char* path, struct iovec* parts, int count)
{
    // The temporary file sits beside the target, so the rename stays inside
    // one file system and replaces the target in one step.
    const char* slash = strrchr(path, '/');
    const char* own = slash ? slash + 1 : path;
    std::string temp(path, (size_t)(own - path));
    temp += '.';
    temp += own;
    temp += ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (fchmod(fd, CreationMode()) != 0) error = errno;
    if (!error) error = WriteAll(fd, parts, count);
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
    const int fd = open(templatePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ShowStatusNow("Can't save %s: can't read the template %s: %s", outputPath, templatePath,
                      strerror(errno));
        return 0;
    }
    struct stat templateStat, outputStat;
    if (fstat(fd, &templateStat) != 0 || !S_ISREG(templateStat.st_mode)) {
        close(fd);
        ShowStatusNow("Can't save %s: the template %s is not a regular file", outputPath, templatePath);
        return 0;
    }
    // Identity, not spelling: a link, "..", a doubled slash or a hard link all
    // name the same file.
    if (stat(outputPath, &outputStat) == 0 && outputStat.st_dev == templateStat.st_dev &&
        outputStat.st_ino == templateStat.st_ino) {
        close(fd);
        ShowStatusNow("Can't save over base model");
        return 0;
    }

    // One read of the whole template.
    const size_t size = (size_t)templateStat.st_size;
    std::unique_ptr<uint8_t[]> data(new uint8_t[size ? size : 1]);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, data.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    if (got != size) {
        ShowStatusNow("Can't save %s: can't read the template %s", outputPath, templatePath);
        return 0;
    }

    // Find the PNTS chunk: everything before its data is the head, everything
    // after it the tail, both copied unchanged.
    size_t pos = 12, pntsData = 0;
    uint32_t pntsSize = 0;
    bool found = false;
    while (size >= 12 && pos + 8 <= size) {
        const uint32_t n = BigU32(data.get() + pos + 4);
        if (n > size - pos - 8) break;
        if (!memcmp(data.get() + pos, "PNTS", 4)) {
            pntsData = pos + 8;
            pntsSize = n;
            found = true;
            break;
        }
        pos += 8 + (size_t)n;
    }
    if (size < 12 || memcmp(data.get() + 8, "LWOB", 4) != 0 || !found) {
        ShowStatusNow("Can't save %s: the template %s has no PNTS chunk", outputPath, templatePath);
        return 0;
    }
    if ((uint64_t)pntsSize != 12 * (uint64_t)pointCount) {
        // Copying the old size over new points would make a file that no
        // reader can trust.
        ShowStatusNow("Can't save %s: the template holds %u points, not %d", outputPath, pntsSize / 12,
                      pointCount);
        return 0;
    }

    static std::vector<uint8_t> pointBytes;
    pointBytes.resize(12 * (size_t)pointCount);
    uint8_t* out = pointBytes.data();
    for (int32_t i = 0; i < pointCount; i++) {
        const float xyz[3] = {points[i].x, points[i].y, points[i].z};
        for (float f : xyz) {
            uint32_t bits;
            memcpy(&bits, &f, 4);
            bits = __builtin_bswap32(bits);
            memcpy(out, &bits, 4);
            out += 4;
        }
    }

    struct iovec parts[3] = {
        {data.get(), pntsData},
        {pointBytes.data(), pointBytes.size()},
        {data.get() + pntsData + pntsSize, size - pntsData - pntsSize},
    };
    const int error = WritePartsReplacing(outputPath, parts, 3);
    if (error) {
        ShowStatusNow("Can't save %s: %s", outputPath, strerror(error));
        return 0;
    }
    return pointCount;
}
