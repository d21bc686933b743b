#include "formats/lwob_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

char objectLoadError[ObjectLoadErrorSize];

const ObjectLoader objectLoader = {
    LwobLoad,       LwobRelease,     LwobPointCount,  LwobPolygonCount,
    LwobSurfaceCount, LwobPointAt, LwobPolygonAt, LwobSurfaceAt,
};

// A file larger than this is no head model; refusing it keeps a stray video
// or disk image from being read into memory whole.
static const size_t MaxFileSize = (size_t)512 << 20;

static void SayWhy(char* why, size_t whySize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
static void SayWhy(char* why, size_t whySize, const char* format, ...)
{
    if (!why || whySize == 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(why, whySize, format, args);
    va_end(args);
}

static uint16_t BigU16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
static uint32_t BigU32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static float BigF32(const uint8_t* p)
{
    const uint32_t bits = BigU32(p);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// A chunk identifier fit to print: bytes outside printable ASCII become "?".
static void PrintableId(const uint8_t* p, char out[5])
{
    for (int i = 0; i < 4; i++) out[i] = (p[i] >= 0x20 && p[i] < 0x7f) ? (char)p[i] : '?';
    out[4] = 0;
}

// The bounded cursor: every read first asks whether the bytes are there.
struct Cursor {
    const uint8_t* at;
    size_t left;
};

static bool Has(const Cursor& c, size_t n) { return c.left >= n; }
static uint16_t TakeU16(Cursor& c)
{
    const uint16_t v = BigU16(c.at);
    c.at += 2;
    c.left -= 2;
    return v;
}
static void Skip(Cursor& c, size_t n)
{
    c.at += n;
    c.left -= n;
}

bool ReadWholeFile(const char* fileName, std::unique_ptr<uint8_t[]>& data, size_t& size, char* why,
                   size_t whySize)
{
    // O_NONBLOCK so that a named pipe cannot hang the program before fstat
    // shows it is no regular file.
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SayWhy(why, whySize, "%s", strerror(errno));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        SayWhy(why, whySize, "%s", strerror(errno));
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SayWhy(why, whySize, "%s", S_ISDIR(st.st_mode) ? strerror(EISDIR) : "not a regular file");
        close(fd);
        return false;
    }
    if ((uint64_t)st.st_size > MaxFileSize) {
        SayWhy(why, whySize, "file too large (%lld bytes)", (long long)st.st_size);
        close(fd);
        return false;
    }
    const size_t want = (size_t)st.st_size;
    data.reset(new uint8_t[want ? want : 1]);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = read(fd, data.get() + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            SayWhy(why, whySize, "%s", strerror(errno));
            close(fd);
            data.reset();
            return false;
        }
        if (n == 0) break;   // the file shrank while we read it: take what is there
        got += (size_t)n;
    }
    close(fd);
    size = got;
    return true;
}

// Reads one top-level polygon and its detail polygons from the POLS cursor.
// Returns false with the reason when it runs past the chunk or is not usable.
static bool ReadPolygon(Cursor& c, int32_t number, int32_t pointCount, uint16_t* indicesOut,
                        int32_t* vertexCount, int32_t* surface, int32_t* details, char* why,
                        size_t whySize)
{
    if (!Has(c, 2)) {
        SayWhy(why, whySize, "polygon %d runs past the end of the POLS chunk", number + 1);
        return false;
    }
    const uint16_t n = TakeU16(c);
    if (n > LwobMaxPolygonVertices) {
        SayWhy(why, whySize, "polygon %d has %u vertices, more than %d", number + 1, n,
               LwobMaxPolygonVertices);
        return false;
    }
    if (!Has(c, (size_t)n * 2 + 2)) {
        SayWhy(why, whySize, "polygon %d runs past the end of the POLS chunk", number + 1);
        return false;
    }
    for (int32_t k = 0; k < n; k++) {
        const uint16_t index = TakeU16(c);
        if (index >= pointCount) {
            SayWhy(why, whySize, "polygon %d uses point %u of an object with %d points", number + 1,
                   index, pointCount);
            return false;
        }
        if (indicesOut) indicesOut[k] = index;
    }
    const int16_t s = (int16_t)TakeU16(c);
    *vertexCount = n;
    *surface = s < 0 ? -(int32_t)s : s;
    if (s >= 0) return true;
    // A negative surface number announces detail polygons; they are read past
    // and dropped.
    if (!Has(c, 2)) {
        SayWhy(why, whySize, "the detail list of polygon %d runs past the end of the POLS chunk",
               number + 1);
        return false;
    }
    const uint16_t d = TakeU16(c);
    for (uint16_t k = 0; k < d; k++) {
        if (!Has(c, 2)) {
            SayWhy(why, whySize, "the detail list of polygon %d runs past the end of the POLS chunk",
                   number + 1);
            return false;
        }
        const uint16_t m = TakeU16(c);
        if (!Has(c, (size_t)m * 2 + 2)) {
            SayWhy(why, whySize, "the detail list of polygon %d runs past the end of the POLS chunk",
                   number + 1);
            return false;
        }
        Skip(c, (size_t)m * 2 + 2);
    }
    *details += d;
    return true;
}

LwobObject* LwobParse(const uint8_t* data, size_t size, char* why, size_t whySize)
{
    SayWhy(why, whySize, "%s", "");
    if (size == 0) {
        SayWhy(why, whySize, "empty file");
        return nullptr;
    }
    if (size > MaxFileSize) {
        SayWhy(why, whySize, "file too large (%zu bytes)", size);
        return nullptr;
    }
    if (size < 12 || memcmp(data + 8, "LWOB", 4) != 0) {
        SayWhy(why, whySize, "not an LWOB object");
        return nullptr;
    }

    auto object = std::make_unique<LwobObject>();
    object->pointCount = object->polygonCount = object->surfaceCount = 0;
    object->detailPolygonCount = 0;
    object->fileSize = 0;

    // Index the chunks. The walk ends at the FORM's declared size, or earlier
    // where the file ends; a chunk whose data runs past the end of the file is
    // refused rather than read short.
    const uint64_t formEnd = 8 + (uint64_t)BigU32(data + 4);
    const LwobChunk* pnts = nullptr;
    const LwobChunk* pols = nullptr;
    const LwobChunk* srfs = nullptr;
    std::vector<size_t> surfChunks;
    uint64_t pos = 12;
    while (pos < formEnd && pos < size) {
        if (size - pos < 8) {
            SayWhy(why, whySize, "file ends inside a chunk header");
            return nullptr;
        }
        LwobChunk chunk;
        PrintableId(data + pos, chunk.id);
        chunk.size = BigU32(data + pos + 4);
        chunk.dataPosition = (uint32_t)(pos + 8);
        if (chunk.size > size - pos - 8) {
            SayWhy(why, whySize, "file ends inside the %s chunk", chunk.id);
            return nullptr;
        }
        object->chunks.push_back(chunk);
        pos += 8 + (uint64_t)chunk.size;
    }
    // A later chunk of the same kind replaces an earlier one.
    for (size_t i = 0; i < object->chunks.size(); i++) {
        const LwobChunk& chunk = object->chunks[i];
        if (!memcmp(chunk.id, "PNTS", 4)) pnts = &chunk;
        else if (!memcmp(chunk.id, "POLS", 4)) pols = &chunk;
        else if (!memcmp(chunk.id, "SRFS", 4)) srfs = &chunk;
        else if (!memcmp(chunk.id, "SURF", 4)) surfChunks.push_back(i);
    }

    // Points.
    if (pnts) {
        if (pnts->size % 12 != 0) {
            SayWhy(why, whySize, "the PNTS chunk ends inside a point");
            return nullptr;
        }
        const uint32_t count = pnts->size / 12;
        if (count > LwobMaxPoints) {
            SayWhy(why, whySize, "%u points, more than %d", count, LwobMaxPoints);
            return nullptr;
        }
        object->pointCount = (int32_t)count;
        object->points.resize(count);
        const uint8_t* p = data + pnts->dataPosition;
        Vec3f* out = object->points.data();
        for (uint32_t i = 0; i < count; i++, p += 12)
            out[i] = Vec3f{BigF32(p), BigF32(p + 4), BigF32(p + 8)};
    }

    // Polygons: one pass checks and counts, the second copies into storage of
    // exactly the right size.
    if (pols) {
        Cursor c{data + pols->dataPosition, pols->size};
        int32_t count = 0, details = 0;
        size_t indexTotal = 0;
        while (c.left > 0) {
            if (count == LwobMaxPolygons) {
                SayWhy(why, whySize, "more than %d polygons", LwobMaxPolygons);
                return nullptr;
            }
            int32_t n, surface;
            if (!ReadPolygon(c, count, object->pointCount, nullptr, &n, &surface, &details, why, whySize))
                return nullptr;
            indexTotal += (size_t)n;
            count++;
        }
        object->indexStore.resize(indexTotal);
        object->polygons.resize((size_t)count);
        c = Cursor{data + pols->dataPosition, pols->size};
        uint16_t* indices = object->indexStore.data();
        int32_t ignored = 0;
        for (int32_t f = 0; f < count; f++) {
            LwobPolygon& polygon = object->polygons[(size_t)f];
            ReadPolygon(c, f, object->pointCount, indices, &polygon.vertexCount, &polygon.surface,
                        &ignored, nullptr, 0);
            polygon.indices = indices;
            indices += polygon.vertexCount;
        }
        object->polygonCount = count;
        object->detailPolygonCount = details;
    }

    // Surface names, each NUL-terminated and padded to an even length.
    if (srfs) {
        Cursor c{data + srfs->dataPosition, srfs->size};
        while (c.left > 0) {
            const uint8_t* nul = (const uint8_t*)memchr(c.at, 0, c.left);
            if (!nul) {
                SayWhy(why, whySize, "surface name %d in SRFS has no end", object->surfaceCount + 1);
                return nullptr;
            }
            const size_t length = (size_t)(nul - c.at);
            if (length > LwobMaxSurfaceName) {
                SayWhy(why, whySize, "surface name %d is longer than %d characters",
                       object->surfaceCount + 1, LwobMaxSurfaceName);
                return nullptr;
            }
            LwobSurface surface;
            surface.name.assign((const char*)c.at, length);
            surface.bodySize = 0;
            object->surfaces.push_back(std::move(surface));
            object->surfaceCount++;
            // The pad byte may be missing after the last name; that costs nothing.
            const size_t padded = (length + 2) & ~(size_t)1;
            Skip(c, padded < c.left ? padded : c.left);
        }
    }

    // Each surface takes the body of the first SURF chunk with exactly its name.
    for (LwobSurface& surface : object->surfaces) {
        if (surface.name.empty()) continue;
        const size_t length = surface.name.size();
        const size_t padded = (length + 2) & ~(size_t)1;
        for (size_t i : surfChunks) {
            const LwobChunk& chunk = object->chunks[i];
            const uint8_t* d = data + chunk.dataPosition;
            if (chunk.size < length + 1 || memcmp(d, surface.name.data(), length) != 0 || d[length] != 0)
                continue;
            const size_t skip = padded < chunk.size ? padded : chunk.size;
            surface.body.assign(d + skip, d + chunk.size);
            surface.bodySize = (int32_t)surface.body.size();
            break;
        }
    }
    return object.release();
}

static LwobObject* LoadFile(const char* fileName, bool keepBytes)
{
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadWholeFile(fileName, data, size, objectLoadError, sizeof objectLoadError)) return nullptr;
    LwobObject* object = LwobParse(data.get(), size, objectLoadError, sizeof objectLoadError);
    if (object && keepBytes) {
        object->fileData = std::move(data);
        object->fileSize = size;
    }
    return object;
}

LwobObject* LwobLoad(const char* fileName) { return LoadFile(fileName, false); }
LwobObject* LwobLoadKeepingBytes(const char* fileName) { return LoadFile(fileName, true); }

void LwobRelease(LwobObject* object) { delete object; }

int32_t LwobPointCount(const LwobObject* object) { return object ? object->pointCount : 0; }
int32_t LwobPolygonCount(const LwobObject* object) { return object ? object->polygonCount : 0; }
int32_t LwobSurfaceCount(const LwobObject* object) { return object ? object->surfaceCount : 0; }

const Vec3f* LwobPointAt(const LwobObject* object, int32_t index)
{
    const uint16_t i = (uint16_t)index;
    return object && i < object->pointCount ? &object->points[i] : nullptr;
}

const LwobPolygon* LwobPolygonAt(const LwobObject* object, int32_t index)
{
    const uint16_t i = (uint16_t)index;
    return object && i < object->polygonCount ? &object->polygons[i] : nullptr;
}

const LwobSurface* LwobSurfaceAt(const LwobObject* object, int32_t index)
{
    const uint16_t i = (uint16_t)index;
    return object && i < object->surfaceCount ? &object->surfaces[i] : nullptr;
}
