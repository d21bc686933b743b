// tavrin info FILE.lwo [--json]: what an LWOB object holds, as the reader
// sees it: the chunks in order, the counts, the surface names and the bounds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "core/base/reasons.h"
#include "core/formats/lwob_reader.h"
#include "core/cli/command_line.h"

// The length of the well-formed UTF-8 sequence at text[at], 0 when there is
// none (overlong forms and surrogates are none). The C1 controls (U+0080 to
// U+009F) count as none too: a terminal may act on them.
static size_t PrintableUtf8(const std::string& text, size_t at)
{
    const unsigned char c = (unsigned char)text[at];
    const size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    if (n == 0 || at + n > text.size()) return 0;
    for (size_t k = 1; k < n; k++)
        if (((unsigned char)text[at + k] & 0xc0) != 0x80) return 0;
    const unsigned char second = (unsigned char)text[at + 1];
    if ((c == 0xc2 && second < 0xa0) || (c == 0xe0 && second < 0xa0) || (c == 0xed && second >= 0xa0) ||
        (c == 0xf0 && second < 0x90) || (c == 0xf4 && second >= 0x90))
        return 0;
    return n;
}

// Whether text[at] begins a C1 control written in UTF-8 (C2 80 to C2 9F).
static bool Utf8C1Control(const std::string& text, size_t at)
{
    return (unsigned char)text[at] == 0xc2 && at + 1 < text.size() && ((unsigned char)text[at + 1] & 0xe0) == 0x80;
}

// A surface name fit to print between double quotes: names come from the
// file, so a control character (an escape sequence could retitle or clear the
// terminal) or a byte that is no UTF-8 is shown as \xNN, and a backslash or a
// quote is escaped.
static std::string QuotedText(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = (unsigned char)text[i];
        const size_t length = c >= 0x80 ? PrintableUtf8(text, i) : 0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c >= 0x20 && c < 0x7f) {
            out += (char)c;
        } else if (length > 0) {
            out.append(text, i, length);
            i += length - 1;
        } else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", c);
            out += escape;
        }
    }
    return out + "\"";
}

// A JSON string. Surface names are bytes of unknown encoding: valid UTF-8
// passes through, any other byte above 0x7f is taken as Latin-1; control
// characters, C1 ones included, are escaped.
static std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = (unsigned char)text[i];
        char escape[8];
        size_t length;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7f) {
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80) {
            out += (char)c;
        } else if ((length = PrintableUtf8(text, i)) > 0) {
            out.append(text, i, length);
            i += length - 1;
        } else if (Utf8C1Control(text, i)) {
            snprintf(escape, sizeof escape, "\\u%04x", (unsigned char)text[++i]);
            out += escape;
        } else {
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
    }
    return out + "\"";
}

static std::string JsonNumber(float value)
{
    if (!std::isfinite(value)) return "null";
    char text[32];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The reader refuses points that are not finite, so plain comparisons do.
static void PointBounds(const LwobObject* object, Vec3f* lo, Vec3f* hi)
{
    const int32_t n = object->pointCount;
    Vec3f l = object->points[0], h = l;
    int32_t i = 0;
#if defined(__SSE2__)
    // Four points at a time, as three vectors whose lanes hold x y z x | y z x y | z x y z.
    if (n >= 4) {
        const float* f = &object->points[0].x;
        __m128 l0 = _mm_loadu_ps(f), l1 = _mm_loadu_ps(f + 4), l2 = _mm_loadu_ps(f + 8);
        __m128 h0 = l0, h1 = l1, h2 = l2;
        for (i = 4; i + 4 <= n; i += 4) {
            const float* p = f + 3 * i;
            const __m128 a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4), c = _mm_loadu_ps(p + 8);
            l0 = _mm_min_ps(l0, a), l1 = _mm_min_ps(l1, b), l2 = _mm_min_ps(l2, c);
            h0 = _mm_max_ps(h0, a), h1 = _mm_max_ps(h1, b), h2 = _mm_max_ps(h2, c);
        }
        float lanes[2][12];
        _mm_storeu_ps(lanes[0], l0), _mm_storeu_ps(lanes[0] + 4, l1), _mm_storeu_ps(lanes[0] + 8, l2);
        _mm_storeu_ps(lanes[1], h0), _mm_storeu_ps(lanes[1] + 4, h1), _mm_storeu_ps(lanes[1] + 8, h2);
        for (int k = 0; k < 12; k++) {
            float* low = k % 3 == 0 ? &l.x : k % 3 == 1 ? &l.y : &l.z;
            float* high = k % 3 == 0 ? &h.x : k % 3 == 1 ? &h.y : &h.z;
            *low = std::min(*low, lanes[0][k]);
            *high = std::max(*high, lanes[1][k]);
        }
    }
#endif
    for (; i < n; i++) {
        const Vec3f p = object->points[i];
        l.x = std::min(l.x, p.x), l.y = std::min(l.y, p.y), l.z = std::min(l.z, p.z);
        h.x = std::max(h.x, p.x), h.y = std::max(h.y, p.y), h.z = std::max(h.z, p.z);
    }
    *lo = l;
    *hi = h;
}

static void PrintJson(const LwobObject* object)
{
    std::string out = "{\"form\": \"LWOB\", \"points\": " + std::to_string(object->pointCount) +
                      ", \"polygons\": " + std::to_string(object->polygonCount) +
                      ", \"detail_polygons\": " + std::to_string(object->detailPolygonCount) +
                      ", \"surfaces\": [";
    for (int32_t s = 0; s < object->surfaceCount; s++)
        out += (s ? ", " : "") + JsonString(object->surfaces[(size_t)s].name);
    out += "], \"chunks\": [";
    for (size_t c = 0; c < object->chunks.size(); c++)
        out += (c ? ", [" : "[") + JsonString(object->chunks[c].id) + ", " +
               std::to_string(object->chunks[c].size) + "]";
    out += "], \"bounds\": ";
    if (object->pointCount > 0) {
        Vec3f lo, hi;
        PointBounds(object, &lo, &hi);
        out += "[[" + JsonNumber(lo.x) + ", " + JsonNumber(lo.y) + ", " + JsonNumber(lo.z) + "], [" +
               JsonNumber(hi.x) + ", " + JsonNumber(hi.y) + ", " + JsonNumber(hi.z) + "]]";
    } else {
        out += "null";
    }
    out += "}\n";
    fputs(out.c_str(), stdout);
}

static void PrintText(const char* fileName, const LwobObject* object)
{
    printf("%s: LWOB object\n", fileName);
    printf("chunks:\n");
    for (const LwobChunk& chunk : object->chunks) printf("  %s %10u\n", chunk.id, chunk.size);
    printf("points: %d\n", object->pointCount);
    printf("polygons: %d", object->polygonCount);
    if (object->detailPolygonCount > 0) printf(" (%d detail polygons dropped)", object->detailPolygonCount);
    printf("\nsurfaces: %d\n", object->surfaceCount);
    for (const LwobSurface& surface : object->surfaces)
        printf("  %s%s\n", QuotedText(surface.name).c_str(), surface.bodySize ? "" : " (no SURF chunk)");
    if (object->pointCount > 0) {
        Vec3f lo, hi;
        PointBounds(object, &lo, &hi);
        printf("bounds: (%g, %g, %g) to (%g, %g, %g)\n", lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    } else {
        printf("bounds: none\n");
    }
}

static int RunInfoCommand(const Arguments& arguments)
{
    const char* fileName = arguments.operand;
    char why[ReasonSize];
    LwobObject* object = LwobLoadPoints(fileName, why, sizeof why);
    if (!object) {
        fprintf(stderr, "tavrin: can't read %s: %s\n", fileName, why);
        return 1;
    }
    if (arguments.Has("--json")) PrintJson(object);
    else PrintText(fileName, object);
    objectLoader.Release(object);
    return 0;
}

static const OptionSpec infoOptions[] = {{"--json", 0, ""}};

const CommandSpec infoCommand = {
    "info",
    "info FILE.lwo [--json]",
    "describe an LWOB object: chunks, counts, surfaces, bounds",
    "",
    infoOptions,
    1,
    "FILE.lwo",
    RunInfoCommand,
};
