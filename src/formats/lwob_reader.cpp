/*
 * Reads an LWOB object file whole into memory and parses it into an LwobObject holding points,
 * polygons and surfaces. ReadWholeFile brings the bytes in, LwobParse indexes the FORM's chunks
 * and then decodes PNTS, POLS, SRFS and SURF from those bytes, and LoadFile joins the two, leaving
 * any failure reason in objectLoadError. The parsed object keeps its own copies of the points,
 * indices, names and surface bodies, so the file bytes are freed unless the caller asks to keep
 * them. Callers reach the loader through the objectLoader table, and the count and At accessors
 * answer zero or null for a null object or an index out of range.
 */
#include "formats/lwob_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>

// Reason for the last failed load through LoadFile: ReadWholeFile writes the system error here,
// and LwobParse clears it first and then writes the first problem it finds.
char objectLoadError[ObjectLoadErrorSize];

// The reader's entry points gathered in one table, so model code can call objectLoader.Load,
// Release and the accessors through it.
const ObjectLoader objectLoader = {
    LwobLoad,       LwobRelease,     LwobPointCount,  LwobPolygonCount,
    LwobSurfaceCount, LwobPointAt, LwobPolygonAt, LwobSurfaceAt,
};

// A file larger than this is no head model; refusing it keeps a stray video
// or disk image from being read into memory whole.
static const size_t MaxFileSize = (size_t)512 << 20;

// The printf attribute lets the compiler check each call's arguments against its format string.
static void SayWhy(char* why, size_t whySize, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Writes a formatted reason into why, cut to whySize; a null buffer or zero size makes the call do
// nothing, so callers may pass nullptr, 0 to ignore reasons.
static void SayWhy(char* why, size_t whySize, const char* format, ...)
{
    if (!why || whySize == 0) return;
    va_list args;
    va_start(args, format);
    vsnprintf(why, whySize, format, args);
    va_end(args);
}

// LWOB stores numbers most significant byte first: the bytes 0x01 0x02 read as 0x0102, which is
// 258.
static uint16_t BigU16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
static uint32_t BigU32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static float BigF32(const uint8_t* p)
{
    // The float's bits are assembled as an integer and moved over with memcpy rather than read
    // through a cast pointer.
    const uint32_t bits = BigU32(p);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

// A chunk identifier fit to print: bytes outside printable ASCII become "?".
static void PrintableId(const uint8_t* p, char out[5])
{
    for (int i = 0; i < 4; i++) out[i] = (p[i] >= 0x20 && p[i] < 0x7f) ? (char)p[i] : '?';
    // The terminator lets the id go straight into a %s message.
    out[4] = 0;
}

// The bounded cursor: every read first asks whether the bytes are there.
struct Cursor {
    // Next unread byte of the region.
    const uint8_t* at;
    // Bytes remaining from at to the end of the region.
    size_t left;
};

// Does no checking of its own: callers must keep n at or below left, as the SRFS loop does by
// clamping.
static void Skip(Cursor& c, size_t n)
{
    c.at += n;
    c.left -= n;
}

// Reads fileName into data and sets size to the bytes actually read. Only regular files up to
// MaxFileSize are accepted; on failure why gets the reason and data is reset if a read went wrong.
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
    // An empty file still gets a one-byte buffer, so data is not null after success; size stays 0
    // and LwobParse reports that as an empty file.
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
    // size can be less than st_size when the file shrank during the read.
    size = got;
    return true;
}

// Parses size bytes into a new object that the caller frees with LwobRelease, or returns null with
// why set at the first problem. The object stores chunk offsets rather than pointers into data, so
// data may be freed afterwards.
LwobObject* LwobParse(const uint8_t* data, size_t size, char* why, size_t whySize)
{
    // Clears why, so after success the caller finds an empty reason.
    SayWhy(why, whySize, "%s", "");
    if (size == 0) {
        SayWhy(why, whySize, "empty file");
        return nullptr;
    }
    if (size > MaxFileSize) {
        SayWhy(why, whySize, "file too large (%zu bytes)", size);
        return nullptr;
    }
    // Bytes 4 to 7 give the FORM size and the type at offset 8 must be LWOB.
    if (size < 12 || memcmp(data + 8, "LWOB", 4) != 0) {
        SayWhy(why, whySize, "not an LWOB object");
        return nullptr;
    }

    auto object = std::make_unique<LwobObject>();
    object->pointCount = object->polygonCount = object->surfaceCount = 0;
    object->detailPolygonCount = 0;
    object->indexCount = 0;
    object->fileSize = 0;

    // Index the chunks. The walk ends at the FORM's declared size, or earlier
    // where the file ends; a chunk whose data runs past the end of the file is
    // refused rather than read short.
    const uint64_t formEnd = 8 + (uint64_t)BigU32(data + 4);
    const LwobChunk* pnts = nullptr;
    const LwobChunk* pols = nullptr;
    const LwobChunk* srfs = nullptr;
    std::vector<size_t> surfChunks;
    // Chunks start after the 12-byte FORM header. A FORM size of 100 gives formEnd 108, so chunks
    // are read from 12 up to 108, or up to the end of a shorter file.
    uint64_t pos = 12;
    while (pos < formEnd && pos < size) {
        if (size - pos < 8) {
            SayWhy(why, whySize, "file ends inside a chunk header");
            return nullptr;
        }
        LwobChunk chunk;
        PrintableId(data + pos, chunk.id);
        chunk.size = BigU32(data + pos + 4);
        // The offset fits in 32 bits because size is at most MaxFileSize.
        chunk.dataPosition = (uint32_t)(pos + 8);
        // size - pos is at least 8 here, so this cannot wrap. With size - pos of 28, only 20 bytes
        // follow the header, so a chunk declaring 21 is refused.
        if (chunk.size > size - pos - 8) {
            SayWhy(why, whySize, "file ends inside the %s chunk", chunk.id);
            return nullptr;
        }
        object->chunks.push_back(chunk);
        pos += 8 + (uint64_t)chunk.size;
    }
    // A later chunk of the same kind replaces an earlier one.
    for (size_t i = 0; i < object->chunks.size(); i++) {
        // These pointers into chunks stay valid because the vector gets no more elements after the
        // indexing loop.
        const LwobChunk& chunk = object->chunks[i];
        if (!memcmp(chunk.id, "PNTS", 4)) pnts = &chunk;
        else if (!memcmp(chunk.id, "POLS", 4)) pols = &chunk;
        else if (!memcmp(chunk.id, "SRFS", 4)) srfs = &chunk;
        else if (!memcmp(chunk.id, "SURF", 4)) surfChunks.push_back(i);
    }

    // Points.
    if (pnts) {
        // Each point is three big-endian floats, 12 bytes, so a 36-byte PNTS holds 3 points.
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
        object->points.reset(new Vec3f[count ? count : 1]);
        const uint8_t* p = data + pnts->dataPosition;
        Vec3f* out = object->points.get();
        for (uint32_t i = 0; i < count; i++, p += 12)
            out[i] = Vec3f{BigF32(p), BigF32(p + 4), BigF32(p + 8)};
    }

    // Polygons, in one pass that checks every count and index as it copies.
    // The index store is sized for the most indices the chunk can hold.
    if (pols) {
        const uint8_t* p = data + pols->dataPosition;
        const uint8_t* const end = p + pols->size;
        // Every index takes 2 bytes of the chunk, so size/2 is an upper bound on the indices; a
        // 24-byte chunk can hold at most 12.
        object->indexStore.reset(new uint16_t[pols->size / 2 + 1]);
        // Room for as many polygons as there would be quads; a file of
        // smaller polygons grows it once to the most the chunk can hold
        // (a polygon takes at least 4 bytes).
        size_t room = std::min<size_t>(pols->size / 12 + 16, LwobMaxPolygons);
        // A quad takes 12 bytes (count, four indices, surface), so a 1200-byte chunk starts with
        // room for 116 polygons.
        object->polygons.reset(new LwobPolygon[room]);
        LwobPolygon* polygon = object->polygons.get();
        uint16_t* out = object->indexStore.get();
        const uint32_t pointCount = (uint32_t)object->pointCount;
        int32_t count = 0, details = 0;
        while (p < end) {
            // Checked before any growth, so count never passes the cap that room is also held to.
            if (count == LwobMaxPolygons) {
                SayWhy(why, whySize, "more than %d polygons", LwobMaxPolygons);
                return nullptr;
            }
            if ((size_t)count == room) {
                // The smallest polygon, with no vertices, takes 4 bytes, so size/4 bounds the
                // count and one growth is enough: 1200 bytes gives 300.
                room = std::min<size_t>(pols->size / 4, LwobMaxPolygons);
                LwobPolygon* larger = new LwobPolygon[room];
                // Polygons already filled point into indexStore, which is never reallocated, so
                // their copies stay valid.
                std::copy(object->polygons.get(), polygon, larger);
                object->polygons.reset(larger);
                polygon = larger + count;
            }
            if (end - p < 2) {
                SayWhy(why, whySize, "polygon %d runs past the end of the POLS chunk", count + 1);
                return nullptr;
            }
            const uint32_t n = BigU16(p);
            p += 2;
            if (n > LwobMaxPolygonVertices) {
                SayWhy(why, whySize, "polygon %d has %u vertices, more than %d", count + 1, n,
                       LwobMaxPolygonVertices);
                return nullptr;
            }
            // The n indices and the 2-byte surface number must all lie inside the chunk; a quad
            // needs 10 bytes after its count.
            if ((size_t)(end - p) < 2 * (size_t)n + 2) {
                SayWhy(why, whySize, "polygon %d runs past the end of the POLS chunk", count + 1);
                return nullptr;
            }
            bool outside = false;
            if (n == 4) {
                // Quads, the common case, in one step.
                const uint16_t a = BigU16(p), b = BigU16(p + 2), c = BigU16(p + 4), d = BigU16(p + 6);
                out[0] = a;
                out[1] = b;
                out[2] = c;
                out[3] = d;
                // The bitwise ORs evaluate all four tests without branching.
                outside = (a >= pointCount) | (b >= pointCount) | (c >= pointCount) | (d >= pointCount);
            } else for (uint32_t k = 0; k < n; k++) {
                const uint16_t index = BigU16(p + 2 * k);
                out[k] = index;
                outside |= index >= pointCount;
            }
            if (outside) {
                // At least one stored index is out of range, so this search stops at the first
                // such index before k reaches n.
                uint32_t k = 0;
                while (out[k] < pointCount) k++;
                SayWhy(why, whySize, "polygon %d uses point %u of an object with %u points", count + 1,
                       out[k], pointCount);
                return nullptr;
            }
            p += 2 * n;
            // Read as signed: a negative number gives the surface through its magnitude and
            // announces a detail list, so -3 stores surface 3.
            const int16_t surface = (int16_t)BigU16(p);
            p += 2;
            *polygon++ = LwobPolygon{out, (int32_t)n, surface < 0 ? -(int32_t)surface : surface};
            // Indices sit back to back in indexStore, and each polygon reaches its own through its
            // start pointer.
            out += n;
            count++;
            if (surface >= 0) continue;
            // A negative surface number announces detail polygons; they are
            // read past and dropped.
            bool inside = end - p >= 2;
            // The detail list is a 2-byte count followed by polygons of a 2-byte vertex count, 2
            // bytes per index and a 2-byte surface, which gives the 2 * n + 4 bytes each one
            // skips.
            const uint32_t d = inside ? BigU16(p) : 0;
            if (inside) p += 2;
            for (uint32_t k = 0; k < d && inside; k++) {
                inside = end - p >= 2 && (size_t)(end - p) >= 2 * (size_t)BigU16(p) + 4;
                if (inside) p += 2 * (size_t)BigU16(p) + 4;
            }
            if (!inside) {
                // count was already incremented, so it is this polygon's 1-based number.
                SayWhy(why, whySize, "the detail list of polygon %d runs past the end of the POLS chunk", count);
                return nullptr;
            }
            details += (int32_t)d;
        }
        object->polygonCount = count;
        // The number of indexStore entries the polygons use, equal to the sum of their vertex
        // counts; LoadModel sizes its face index store from it.
        object->indexCount = (int32_t)(out - object->indexStore.get());
        object->detailPolygonCount = details;
    }

    // Surface names, each NUL-terminated and padded to an even length.
    if (srfs) {
        // Surfaces are numbered in the order their names appear in SRFS.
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
            // 'skin', with 4 characters, takes 6 bytes and 'eye' takes 4; the clamp keeps the skip
            // within what is left.
            Skip(c, padded < c.left ? padded : c.left);
        }
    }

    // Each surface takes the body of the first SURF chunk with exactly its name.
    for (LwobSurface& surface : object->surfaces) {
        // An empty name is not compared with any SURF chunk and keeps bodySize 0.
        if (surface.name.empty()) continue;
        const size_t length = surface.name.size();
        const size_t padded = (length + 2) & ~(size_t)1;
        for (size_t i : surfChunks) {
            const LwobChunk& chunk = object->chunks[i];
            const uint8_t* d = data + chunk.dataPosition;
            // A SURF chunk opens with its NUL-terminated, even-padded name; the NUL must follow
            // straight after the name, so 'eye' does not take the chunk of 'eyes'.
            if (chunk.size < length + 1 || memcmp(d, surface.name.data(), length) != 0 || d[length] != 0)
                continue;
            // The body is whatever follows the padded name; a chunk that ends right after the name
            // gives an empty body.
            const size_t skip = padded < chunk.size ? padded : chunk.size;
            surface.body.assign(d + skip, d + chunk.size);
            surface.bodySize = (int32_t)surface.body.size();
            break;
        }
    }
    // Ownership passes to the caller.
    return object.release();
}

// Reads and parses fileName, with failures reported in objectLoadError. With keepBytes the object
// takes over the file bytes and their size; otherwise the bytes are freed on return.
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

// Frees the object and everything it owns; deleting a null pointer does nothing.
void LwobRelease(LwobObject* object) { delete object; }

// Each count is 0 for a null object.
int32_t LwobPointCount(const LwobObject* object) { return object ? object->pointCount : 0; }
int32_t LwobPolygonCount(const LwobObject* object) { return object ? object->polygonCount : 0; }
int32_t LwobSurfaceCount(const LwobObject* object) { return object ? object->surfaceCount : 0; }

const Vec3f* LwobPointAt(const LwobObject* object, int32_t index)
{
    // Returns null for a null object or when the index, cut to 16 bits, is not below pointCount.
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
