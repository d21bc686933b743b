// tavrin info FILE.lwo [--json]: what an LWOB object holds, as the reader
// sees it: the chunks in order, the counts, the surface names and the bounds.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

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

static void PointBounds(const LwobObject* object, Vec3f* lo, Vec3f* hi)
{
    *lo = *hi = object->points[0];
    for (int32_t i = 0; i < object->pointCount; i++) {
        const Vec3f& p = object->points[i];
        lo->x = std::fmin(lo->x, p.x); hi->x = std::fmax(hi->x, p.x);
        lo->y = std::fmin(lo->y, p.y); hi->y = std::fmax(hi->y, p.y);
        lo->z = std::fmin(lo->z, p.z); hi->z = std::fmax(hi->z, p.z);
    }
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

int RunInfoCommand(int argc, char** argv)
{
    const char* fileName = nullptr;
    bool json = false, optionsEnded = false;
    for (int i = 1; i < argc; i++) {
        const ArgumentKind kind = KindOfArgument(argv[i], &optionsEnded);
        if (kind == ArgumentEndOfOptions) {
            continue;
        } else if (kind == ArgumentOption && !strcmp(argv[i], "--json")) {
            json = true;
        } else if (kind == ArgumentOption) {
            fprintf(stderr, "tavrin info: unknown option '%s'\nusage: tavrin info FILE.lwo [--json]\n", argv[i]);
            return 2;
        } else if (fileName) {
            fprintf(stderr, "tavrin info: one file at a time\nusage: tavrin info FILE.lwo [--json]\n");
            return 2;
        } else {
            fileName = argv[i];
        }
    }
    if (!fileName) {
        fprintf(stderr, "usage: tavrin info FILE.lwo [--json]\n");
        return 2;
    }
    char why[ReasonSize];
    LwobObject* object = objectLoader.Load(fileName, why, sizeof why);
    if (!object) {
        fprintf(stderr, "tavrin: can't read %s: %s\n", fileName, why);
        return 1;
    }
    if (json) PrintJson(object);
    else PrintText(fileName, object);
    objectLoader.Release(object);
    if (fflush(stdout) != 0) {
        fprintf(stderr, "tavrin info: can't write the output\n");
        return 1;
    }
    return 0;
}
