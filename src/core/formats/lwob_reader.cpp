#include "core/formats/lwob_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/formats/byte_order.h"
#include "core/base/file_io.h"
#include "core/base/reasons.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVRIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVRIN_ASAN 1
#endif
#endif
#if defined(TAVRIN_ASAN)
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

const ObjectLoader objectLoader = {
    LwobLoad,       LwobRelease,     LwobPointCount,  LwobPolygonCount,
    LwobSurfaceCount, LwobPointAt, LwobPolygonAt, LwobSurfaceAt,
};

// A file larger than this is no head model; refusing it keeps a stray video
// or disk image from being read into memory whole.
static const size_t MaxFileSize = (size_t)512 << 20;

static uint16_t BigU16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }
static uint32_t BigU32(const uint8_t* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// The 12 header bytes: the form type at byte 8 must be LWOB (the FORM
// identifier and size are not relied on; the chunk walk bounds itself).
static bool IsLwobHeader(const uint8_t* data, size_t size)
{
    return size >= 12 && memcmp(data + 8, "LWOB", 4) == 0;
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

static void Skip(Cursor& c, size_t n)
{
    c.at += n;
    c.left -= n;
}

// The spare blocks: the storage block and the file buffer of the last
// object released, kept for the next load. Fresh pages cost a page fault each
// on first touch, which for a large model costs more than the parsing; a block
// that is already in use costs nothing. Blocks larger than SpareLimit are
// given back at once, so a stray huge file does not stay in memory.
struct SpareBlock {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};
static const size_t SpareLimit = (size_t)32 << 20;
struct Spares {
    SpareBlock storage, file;
};
// Made on first use and never destroyed, so that a load during start-up or
// a release during exit still finds it.
static Spares& TheSpares()
{
    static Spares* spares = new Spares;
    return *spares;
}

// A block of at least want bytes (not cleared): the spare one if it is large
// enough, else a new one. room receives the block's real size.
static std::unique_ptr<uint8_t[]> TakeBlock(SpareBlock& spare, size_t want, size_t& room)
{
    if (want == 0) want = 1;
    if (spare.data && spare.size >= want) {
        room = spare.size;
        spare.size = 0;
        UNPOISON(spare.data.get(), room);
        return std::move(spare.data);
    }
    room = want;
    return std::unique_ptr<uint8_t[]>(new uint8_t[want]);
}

// Keeps a block for the next load (the larger of it and the spare one).
static void GiveBackBlock(SpareBlock& spare, std::unique_ptr<uint8_t[]> block, size_t size)
{
    if (!block || size > SpareLimit) return;
    POISON(block.get(), size);
    if (spare.data && spare.size >= size) return;   // block is freed on return
    spare.data.swap(block);
    spare.size = size;
}

// Reads a whole regular file; with reuse, into the spare file buffer when it
// is large enough. room receives the size of the buffer. With lwobOnly a
// file whose header is not an LWOB object's is refused before the rest of it
// is read, so a stray large file costs one small read.
static bool ReadFileInto(const char* fileName, bool reuse, bool lwobOnly, std::unique_ptr<uint8_t[]>& data,
                         size_t& size, size_t& room, char* why, size_t whySize)
{
    struct stat st;
    const int fd = OpenRegularFile(fileName, &st, why, whySize);
    if (fd < 0)
        return false;
    if ((uint64_t)st.st_size > MaxFileSize) {
        SayWhy(why, whySize, "file too large (%lld bytes)", (long long)st.st_size);
        close(fd);
        return false;
    }
    const size_t want = (size_t)st.st_size;
    if (lwobOnly && want > 0) {
        uint8_t head[12];
        ssize_t n;
        do n = pread(fd, head, sizeof head, 0);
        while (n < 0 && errno == EINTR);
        if (n < 0 || !IsLwobHeader(head, (size_t)n)) {
            SayWhy(why, whySize, "%s", n < 0 ? strerror(errno) : "not an LWOB object");
            close(fd);
            return false;
        }
    }
    if (reuse) {
        data = TakeBlock(TheSpares().file, want, room);
    } else {
        room = want ? want : 1;
        data.reset(new uint8_t[room]);
    }
    const int64_t got = ReadAll(fd, data.get(), want, why, whySize);
    if (got < 0) {
        close(fd);
        if (reuse) GiveBackBlock(TheSpares().file, std::move(data), room);
        data.reset();
        return false;
    }
    close(fd);
    size = (size_t)got;
    return true;
}

#if defined(__x86_64__)
#define TAVRIN_X86 1

// Four quads are 48 bytes, three loads of eight words each. The words of the
// four quads fall into the loads at fixed places, so each load is tested
// against its own pattern: a count must be 4, an index at most the last
// point, a surface at most 0x7fff. A word passes when (word ^ want) less
// most, saturated at 0, is 0.
struct QuadGroupTest {
    __m128i want0, most0, want1, most1, want2, most2;
};

static QuadGroupTest QuadGroupTestFor(uint16_t last)
{
    const short L = (short)last, S = 0x7fff;
    return QuadGroupTest{
        _mm_setr_epi16(4, 0, 0, 0, 0, 0, 4, 0), _mm_setr_epi16(0, L, L, L, L, S, 0, L),
        _mm_setr_epi16(0, 0, 0, 0, 4, 0, 0, 0), _mm_setr_epi16(L, L, L, S, 0, L, L, L),
        _mm_setr_epi16(0, 0, 4, 0, 0, 0, 0, 0), _mm_setr_epi16(L, S, 0, L, L, L, L, S),
    };
}

// Reads quads four at a time from p on while there are four more before
// runEnd and 48 bytes before end, and all four pass the test; the polygons
// go to polygon on, their indices to out on (without Keep only checked: the
// two pointers advance over memory that is never written). The polygon is
// one 16-byte store: the pointer to its indices and the count 4 advance
// together, the surface goes into the last word but one.
template <bool Keep>
__attribute__((target("ssse3"))) static void CopyQuadGroups(const uint8_t*& p, const uint8_t* end,
                                                            LwobPolygon*& polygon, LwobPolygon* runEnd,
                                                            uint16_t*& out, uint16_t last)
{
    static_assert(sizeof(LwobPolygon) == 16 && offsetof(LwobPolygon, surface) == 12, "polygon layout");
    const QuadGroupTest t = QuadGroupTestFor(last);
    const __m128i swap = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
    const __m128i zero = _mm_setzero_si128();
    __m128i next = _mm_set_epi64x(4, (long long)(uintptr_t)out);
    const __m128i step = _mm_set_epi64x(0, 4 * sizeof(uint16_t));
    while (runEnd - polygon >= 4 && end - p >= 48) {
        const __m128i v0 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)p), swap);
        const __m128i v1 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 16)), swap);
        const __m128i v2 = _mm_shuffle_epi8(_mm_loadu_si128((const __m128i*)(p + 32)), swap);
        const __m128i over = _mm_or_si128(_mm_or_si128(_mm_subs_epu16(_mm_xor_si128(v0, t.want0), t.most0),
                                                       _mm_subs_epu16(_mm_xor_si128(v1, t.want1), t.most1)),
                                          _mm_subs_epu16(_mm_xor_si128(v2, t.want2), t.most2));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(over, zero)) != 0xffff) break;
        if (!Keep) {
            polygon += 4;
            out += 16;
            p += 48;
            continue;
        }
        // Indices: words 1-4 and 7 of the first load, 0-2 and 5-7 of the
        // second, 0 and 3-6 of the third.
        _mm_storeu_si128((__m128i*)out, _mm_unpacklo_epi64(_mm_srli_si128(v0, 2), _mm_alignr_epi8(v1, v0, 14)));
        _mm_storeu_si128((__m128i*)(out + 8), _mm_unpacklo_epi64(_mm_alignr_epi8(v2, v1, 10), _mm_srli_si128(v2, 6)));
        // Surfaces: word 5 of the first load, 3 of the second, 1 and 7 of the third.
        _mm_storeu_si128((__m128i*)polygon, _mm_insert_epi16(next, _mm_extract_epi16(v0, 5), 6));
        next = _mm_add_epi64(next, step);
        _mm_storeu_si128((__m128i*)(polygon + 1), _mm_insert_epi16(next, _mm_extract_epi16(v1, 3), 6));
        next = _mm_add_epi64(next, step);
        _mm_storeu_si128((__m128i*)(polygon + 2), _mm_insert_epi16(next, _mm_extract_epi16(v2, 1), 6));
        next = _mm_add_epi64(next, step);
        _mm_storeu_si128((__m128i*)(polygon + 3), _mm_insert_epi16(next, _mm_extract_epi16(v2, 7), 6));
        next = _mm_add_epi64(next, step);
        polygon += 4;
        out += 16;
        p += 48;
    }
}
#endif

// Copies quads with a surface number of 0 or more from p on, until runEnd
// polygons are written or a polygon is anything else (another vertex count, a
// negative surface, an index above last), and returns where it stopped. The
// caller makes sure that the POLS chunk (which ends at end) holds a whole quad
// for every polygon up to runEnd. Without Keep nothing is written.
template <bool Keep>
static const uint8_t* CopyQuadRun(const uint8_t* p, const uint8_t* end, LwobPolygon* runEnd, uint16_t last,
                                  uint16_t*& out, LwobPolygon*& polygon)
{
#if defined(TAVRIN_X86)
    if (HaveByteShuffle()) CopyQuadGroups<Keep>(p, end, polygon, runEnd, out, last);
#endif
    // One at a time for the rest, or to find the polygon that failed.
    while (polygon < runEnd) {
        uint64_t v;
        memcpy(&v, p + 2, 8);
        v = (v >> 8 & 0x00ff00ff00ff00ffull) | (v & 0x00ff00ff00ff00ffull) << 8;
        const uint16_t a = (uint16_t)v, b = (uint16_t)(v >> 16), c = (uint16_t)(v >> 32), d = (uint16_t)(v >> 48);
        const int16_t surface = (int16_t)BigU16(p + 10);
        const uint16_t highest = std::max(std::max(a, b), std::max(c, d));
        if ((BigU16(p) != 4) | (surface < 0) | (highest > last)) break;
        if (Keep) {
            memcpy(out, &v, 8);
            *polygon = LwobPolygon{out, 4, surface};
        }
        polygon++;
        out += 4;
        p += 12;
    }
    return p;
}

// Whether a chunk that the end of the file cuts may hold what the object
// needs: it is a PNTS, POLS or SRFS chunk, or its identifier, itself cut,
// begins like one of them that the chunks before did not hold.
static bool CutChunkNeeded(const uint8_t* at, size_t left, const std::vector<LwobChunk>& before)
{
    const size_t known = std::min<size_t>(left, 4);
    for (const char* id : {"PNTS", "POLS", "SRFS"}) {
        if (memcmp(at, id, known) != 0) continue;
        if (known == 4) return true;
        bool given = false;
        for (const LwobChunk& chunk : before) given |= memcmp(chunk.id, id, 4) == 0;
        if (!given) return true;
    }
    return false;
}

// The index of the first of words native floats that is an infinity or a NaN
// (all exponent bits set), or words when there is none. Only a damaged file,
// which the swap found, pays for this search.
static size_t FirstNonFiniteWord(const uint8_t* at, size_t words)
{
    size_t i = 0;
    for (; i < words; i++) {
        uint32_t w;
        memcpy(&w, at + 4 * i, 4);
        if ((w & 0x7f800000) == 0x7f800000) break;
    }
    return i;
}

// LwobParse; with writable (the same bytes, in memory the caller gives up)
// and no polygons to keep, the points are turned around where they lie
// instead of in memory of their own.
static LwobObject* Parse(const uint8_t* data, uint8_t* writable, size_t size, char* why, size_t whySize,
                         bool keepPolygons)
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
    if (!IsLwobHeader(data, size)) {
        SayWhy(why, whySize, "not an LWOB object");
        return nullptr;
    }

    auto object = std::make_unique<LwobObject>();
    object->pointCount = object->polygonCount = object->surfaceCount = 0;
    object->detailPolygonCount = 0;
    object->indexCount = 0;
    object->fileSize = 0;

    // Index the chunks. The walk ends at the FORM's declared size, or earlier
    // where the file ends: a file cut inside a chunk the object does not need
    // (a trailing pad, an unknown chunk) still reads, one cut inside PNTS,
    // POLS or SRFS is refused rather than read short.
    const uint64_t formEnd = 8 + (uint64_t)BigU32(data + 4);
    const LwobChunk* pnts = nullptr;
    const LwobChunk* pols = nullptr;
    const LwobChunk* srfs = nullptr;
    std::vector<size_t> surfChunks;
    uint64_t pos = 12;
    while (pos < formEnd && pos < size) {
        const size_t left = size - pos;
        if (left < 8 || BigU32(data + pos + 4) > left - 8) {
            if (!CutChunkNeeded(data + pos, left, object->chunks)) break;
            if (left < 4) SayWhy(why, whySize, "file ends inside a chunk header");
            else SayWhy(why, whySize, "file ends inside the %.4s chunk", (const char*)(data + pos));
            return nullptr;
        }
        LwobChunk chunk;
        PrintableId(data + pos, chunk.id);
        chunk.size = BigU32(data + pos + 4);
        chunk.dataPosition = (uint32_t)(pos + 8);
        object->chunks.push_back(chunk);
        pos += 8 + (uint64_t)chunk.size;
    }
    // The first PNTS chunk holds the points: it is the one the template
    // writer replaces, so a written file reads back with its new points. A
    // later POLS or SRFS replaces an earlier one.
    for (size_t i = 0; i < object->chunks.size(); i++) {
        const LwobChunk& chunk = object->chunks[i];
        if (!memcmp(chunk.id, "PNTS", 4)) pnts = pnts ? pnts : &chunk;
        else if (!memcmp(chunk.id, "POLS", 4)) pols = &chunk;
        else if (!memcmp(chunk.id, "SRFS", 4)) srfs = &chunk;
        else if (!memcmp(chunk.id, "SURF", 4)) surfChunks.push_back(i);
    }

    // Check the point count before anything is allocated.
    uint32_t pointCount = 0;
    if (pnts) {
        object->pointsPosition = pnts->dataPosition;
        object->pointsSize = pnts->size;
        if (pnts->size % 12 != 0) {
            SayWhy(why, whySize, "the PNTS chunk ends inside a point");
            return nullptr;
        }
        pointCount = pnts->size / 12;
        if (pointCount > LwobMaxPoints) {
            SayWhy(why, whySize, "%u points, more than %d", pointCount, LwobMaxPoints);
            return nullptr;
        }
    }

    // One block for polygons, points and indices, in that order so that each
    // part is aligned for its type. A polygon takes at least 4 bytes of POLS
    // and an index 2, which bounds both parts.
    const size_t polygonRoom = pols ? std::min<size_t>(pols->size / 4, LwobMaxPolygons) : 0;
    const size_t indexRoom = pols ? pols->size / 2 + 1 : 0;
    const size_t pointsAt = polygonRoom * sizeof(LwobPolygon);
    const size_t indicesAt = pointsAt + (size_t)pointCount * sizeof(Vec3f);
    const size_t blockSize = indicesAt + indexRoom * sizeof(uint16_t);
    object->storage = TakeBlock(TheSpares().storage, blockSize, object->storageSize);
    uint8_t* const block = object->storage.get();
    POISON(block + blockSize, object->storageSize - blockSize);   // a larger block's rest

    // Points.
    if (pnts) {
        object->pointCount = (int32_t)pointCount;
        const bool inPlace = writable && !keepPolygons && pnts->dataPosition % alignof(float) == 0;
        uint8_t* const to = inPlace ? writable + pnts->dataPosition : block + pointsAt;
        if (inPlace) POISON(block + pointsAt, (size_t)pointCount * sizeof(Vec3f));
        object->points = reinterpret_cast<Vec3f*>(to);
        // An infinity or a NaN would make every frame and every normal NaN.
        if (!SwapFloatsAllFinite(data + pnts->dataPosition, to, 3 * (size_t)pointCount)) {
            const size_t bad = FirstNonFiniteWord(to, 3 * (size_t)pointCount);
            SayWhy(why, whySize, "point %zu is not a finite number", bad / 3);
            return nullptr;
        }
    }

    // Polygons, in one pass that checks every count and index as it copies
    // (or only checks, for a caller that keeps none).
    if (pols) {
        const uint8_t* p = data + pols->dataPosition;
        const uint8_t* const end = p + pols->size;
        object->polygons = reinterpret_cast<LwobPolygon*>(block);
        object->indexStore = reinterpret_cast<uint16_t*>(block + indicesAt);
        LwobPolygon* const first = object->polygons;
        LwobPolygon* polygon = first;
        uint16_t* out = object->indexStore;
        uint16_t scratch[LwobMaxPolygonVertices];   // a polygon's indices, to check them without keeping them
        int32_t count = 0, details = 0;
        while (p < end) {
            // Quads with a surface number of 0 or more make nearly every head.
            // A run of them needs no test of the bytes left or the polygon
            // count per quad: the run is no longer than both allow. Any other
            // polygon, or a quad that fails a test, ends the run and goes
            // through the general steps below, which say what is wrong.
            if (pointCount > 0) {
                const size_t run = std::min<size_t>((size_t)(end - p) / 12, (size_t)(LwobMaxPolygons - count));
                p = keepPolygons ? CopyQuadRun<true>(p, end, polygon + run, (uint16_t)(pointCount - 1), out, polygon)
                                 : CopyQuadRun<false>(p, end, polygon + run, (uint16_t)(pointCount - 1), out, polygon);
                count = (int32_t)(polygon - first);
                if (p >= end) break;
            }
            if (count == LwobMaxPolygons) {
                SayWhy(why, whySize, "more than %d polygons", LwobMaxPolygons);
                return nullptr;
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
            if ((size_t)(end - p) < 2 * (size_t)n + 2) {
                SayWhy(why, whySize, "polygon %d runs past the end of the POLS chunk", count + 1);
                return nullptr;
            }
            bool outside = false;
            uint16_t* const indices = keepPolygons ? out : scratch;
            for (uint32_t k = 0; k < n; k++) {
                const uint16_t index = BigU16(p + 2 * k);
                indices[k] = index;
                outside |= index >= pointCount;
            }
            if (outside) {
                uint32_t k = 0;
                while (indices[k] < pointCount) k++;
                SayWhy(why, whySize, "polygon %d uses point %u of an object with %u points", count + 1,
                       indices[k], pointCount);
                return nullptr;
            }
            p += 2 * n;
            const int16_t surface = (int16_t)BigU16(p);
            p += 2;
            if (keepPolygons) *polygon = LwobPolygon{out, (int32_t)n, surface < 0 ? -(int32_t)surface : surface};
            polygon++;
            out += n;
            count++;
            if (surface >= 0) continue;
            // A negative surface number announces detail polygons; they are
            // read past and dropped.
            bool inside = end - p >= 2;
            const uint32_t d = inside ? BigU16(p) : 0;
            if (inside) p += 2;
            for (uint32_t k = 0; k < d && inside; k++) {
                inside = end - p >= 2 && (size_t)(end - p) >= 2 * (size_t)BigU16(p) + 4;
                if (inside) p += 2 * (size_t)BigU16(p) + 4;
            }
            if (!inside) {
                SayWhy(why, whySize, "the detail list of polygon %d runs past the end of the POLS chunk", count);
                return nullptr;
            }
            details += (int32_t)d;
        }
        object->polygonCount = count;
        object->indexCount = (int32_t)(out - object->indexStore);
        object->detailPolygonCount = details;
        // What the parts leave unused is no part of the object: the sanitizer
        // build reports any read of it.
        uint16_t* const indexStore = object->indexStore;
        if (!keepPolygons) {
            polygon = first;
            out = indexStore;
            object->polygons = nullptr;
            object->indexStore = nullptr;
        }
        POISON(polygon, (size_t)((first + polygonRoom) - polygon) * sizeof(LwobPolygon));
        POISON(out, (size_t)((indexStore + indexRoom) - out) * sizeof(uint16_t));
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

LwobObject* LwobParse(const uint8_t* data, size_t size, char* why, size_t whySize, bool keepPolygons)
{
    return Parse(data, nullptr, size, why, whySize, keepPolygons);
}

static LwobObject* LoadFile(const char* fileName, bool keepBytes, bool keepPolygons, char* why, size_t whySize)
{
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0, room = 0;
    if (!ReadFileInto(fileName, true, true, data, size, room, why, whySize))
        return nullptr;
    // Points alone are read where they lie in the file's bytes, which the
    // object then keeps.
    LwobObject* object = Parse(data.get(), keepBytes ? nullptr : data.get(), size, why, whySize, keepPolygons);
    if (object && (keepBytes || !keepPolygons)) {
        object->fileData = std::move(data);
        object->fileSize = size;
        object->fileRoom = room;
    } else {
        GiveBackBlock(TheSpares().file, std::move(data), room);
    }
    return object;
}

LwobObject* LwobLoad(const char* fileName, char* why, size_t whySize)
{
    return LoadFile(fileName, false, true, why, whySize);
}

LwobObject* LwobLoadKeepingBytes(const char* fileName, char* why, size_t whySize)
{
    return LoadFile(fileName, true, true, why, whySize);
}

LwobObject* LwobLoadPoints(const char* fileName, char* why, size_t whySize)
{
    return LoadFile(fileName, false, false, why, whySize);
}

LwobObject::~LwobObject()
{
    GiveBackBlock(TheSpares().storage, std::move(storage), storageSize);
    GiveBackBlock(TheSpares().file, std::move(fileData), fileRoom);
}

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
    return object && object->polygons && i < object->polygonCount ? &object->polygons[i] : nullptr;
}

const LwobSurface* LwobSurfaceAt(const LwobObject* object, int32_t index)
{
    const uint16_t i = (uint16_t)index;
    return object && i < object->surfaceCount ? &object->surfaces[i] : nullptr;
}
