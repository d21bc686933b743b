#include "core/formats/template_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "core/base/file_io.h"
#include "core/base/reasons.h"
#include "core/formats/byte_order.h"
#include "core/formats/lwob_reader.h"

static bool TemplateFromBytes(const uint8_t* data, size_t size, LwobTemplate& lwobTemplate, char* why,
                              size_t whySize)
{
    // The reader itself finds the points, so the writer replaces exactly the
    // chunk that every reader of the output reads.
    char reason[ReasonSize];
    LwobObject* object = LwobParse(data, size, reason, sizeof reason);
    if (!object) {
        SayWhy(why, whySize, "%s", reason);
        return false;
    }
    const uint32_t position = object->pointsPosition, bytes = object->pointsSize;
    LwobRelease(object);
    if (bytes == 0) {
        SayWhy(why, whySize, "it has no points");
        return false;
    }
    lwobTemplate.bytes.assign(data, data + size);
    lwobTemplate.pointsPosition = position;
    lwobTemplate.pointsSize = bytes;
    lwobTemplate.device = 0;
    lwobTemplate.inode = 0;
    return true;
}

bool LwobTemplateFromBytes(const uint8_t* data, size_t size, LwobTemplate& lwobTemplate, char* why,
                           size_t whySize)
{
    // The parse and the copy each hold a model's worth of memory.
    try {
        return TemplateFromBytes(data, size, lwobTemplate, why, whySize);
    } catch (const std::bad_alloc&) {
        SayWhy(why, whySize, "%s", strerror(ENOMEM));
        return false;
    }
}

bool ReadLwobTemplate(const char* templatePath, LwobTemplate& lwobTemplate, char* why, size_t whySize)
{
    if (!templatePath || !templatePath[0]) {
        SayWhy(why, whySize, "no base model loaded");
        return false;
    }
    struct stat st;
    char reason[400];
    const int fd = OpenRegularFile(templatePath, &st, reason, sizeof reason);
    if (fd < 0) {
        SayWhy(why, whySize, "can't read the template %s: %s", templatePath, reason);
        return false;
    }
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[st.st_size ? (size_t)st.st_size : 1]);
    if (!data) {
        close(fd);
        SayWhy(why, whySize, "can't read the template %s: %s", templatePath, strerror(ENOMEM));
        return false;
    }
    const int64_t got = ReadAll(fd, data.get(), (size_t)st.st_size, reason, sizeof reason);
    close(fd);
    if (got != (int64_t)st.st_size) {
        SayWhy(why, whySize, "can't read the template %s: %s", templatePath, got < 0 ? reason : "it changed while read");
        return false;
    }
    if (!LwobTemplateFromBytes(data.get(), (size_t)got, lwobTemplate, reason, sizeof reason)) {
        SayWhy(why, whySize, "the template %s is not usable: %s", templatePath, reason);
        return false;
    }
    lwobTemplate.device = st.st_dev;
    lwobTemplate.inode = st.st_ino;
    return true;
}

int32_t WriteLwobWithPoints(LwobTemplate& lwobTemplate, const char* outputPath, int32_t pointCount,
                            const Vec3f* points, char* why, size_t whySize)
{
    if (pointCount <= 0) {
        // 0 means nothing was written: a model without points has nothing to save.
        SayWhy(why, whySize, "Can't save %s: no points to write", outputPath);
        return 0;
    }
    // Identity, not spelling: a link, "..", a doubled slash or a hard link all
    // name the same file.
    struct stat outputStat;
    if (lwobTemplate.inode != 0 && stat(outputPath, &outputStat) == 0 &&
        outputStat.st_dev == lwobTemplate.device && outputStat.st_ino == lwobTemplate.inode) {
        SayWhy(why, whySize, "Can't save over base model");
        return 0;
    }
    if ((uint64_t)lwobTemplate.pointsSize != 12 * (uint64_t)pointCount) {
        // Copying the old size over new points would make a file that no
        // reader can trust.
        SayWhy(why, whySize, "Can't save %s: the template holds %u points, not %d", outputPath,
               lwobTemplate.pointsSize / 12, pointCount);
        return 0;
    }
    // The new points go straight into the PNTS data of the template, which
    // every write fills anew, so the whole file goes out in one write.
    static_assert(sizeof(Vec3f) == 12, "points are written as three floats each");
    SwapWordBytes(points, lwobTemplate.bytes.data() + lwobTemplate.pointsPosition, 3 * (size_t)pointCount);
    const int error = WriteFileReplacing(outputPath, lwobTemplate.bytes.data(), lwobTemplate.bytes.size());
    if (error) {
        SayWhy(why, whySize, "Can't save %s: %s", outputPath, strerror(error));
        return 0;
    }
    return pointCount;
}

int32_t WriteLwobFromTemplate(const char* templatePath, const char* outputPath, int32_t pointCount,
                              const Vec3f* points, char* why, size_t whySize)
{
    LwobTemplate lwobTemplate;
    char reason[ReasonSize];
    if (!ReadLwobTemplate(templatePath, lwobTemplate, reason, sizeof reason)) {
        SayWhy(why, whySize, "Can't save %s: %s", outputPath, reason);
        return 0;
    }
    return WriteLwobWithPoints(lwobTemplate, outputPath, pointCount, points, why, whySize);
}
