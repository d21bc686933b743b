// tavrin info FILE.lwo [--json]: what an LWOB object holds, as the reader
// sees it: the chunks in order, the counts, the surface names and the bounds.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "formats/lwob_reader.h"
#include "shell/command_line.h"

// A JSON string. Surface names are bytes of unknown encoding: valid UTF-8
// passes through, any other byte above 0x7f is taken as Latin-1.
static std::string JsonString(const std::string& text)
{
    // Checks whether a well-formed UTF-8 sequence starts at index at, and if so sets *length to
    // its byte count. Lead bytes 0xc2 to 0xdf take two bytes, 0xe0 to 0xef three and 0xf0 to 0xf4
    // four. Each following byte must have the form 10xxxxxx, and a sequence cut off by the end of
    // the text fails. For example c3 a9 passes as one character, while c3 41 or a lone e9 does
    // not.
    auto validUtf8 = [&](size_t at, size_t* length) {
        const unsigned char c = (unsigned char)text[at];
        const size_t n = c >= 0xf0 && c < 0xf5 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        if (n == 0 || at + n > text.size()) return false;
        for (size_t k = 1; k < n; k++)
            if (((unsigned char)text[at + k] & 0xc0) != 0x80) return false;
        *length = n;
        return true;
    };
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); i++) {
        const unsigned char c = (unsigned char)text[i];
        char escape[8];
        size_t length;
        // Quote and backslash are the only printable ASCII bytes JSON needs a backslash for.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7f) {
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80) {
            out += (char)c;
        } else if (validUtf8(i, &length)) {
            out.append(text, i, length);
            // One less than the length, because the loop's own i++ steps over the last byte.
            i += length - 1;
        } else {
            snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
    }
    return out + "\"";
}

static std::string JsonNumber(float value)
{
    // JSON has no literal for NaN or infinity.
    if (!std::isfinite(value)) return "null";
    char text[32];
    // Nine significant digits make any float read back as the same value, e.g. 0.1f prints as
    // 0.100000001.
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Reads points[0], so the object needs at least one point; both callers check pointCount first.
// fmin and fmax return the other operand when one is NaN, so NaN coordinates drop out unless every
// point is NaN on that axis.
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
    // The whole object is built in one string and written with a single fputs.
    std::string out = "{\"form\": \"LWOB\", \"points\": " + std::to_string(object->pointCount) +
                      ", \"polygons\": " + std::to_string(object->polygonCount) +
                      ", \"detail_polygons\": " + std::to_string(object->detailPolygonCount) +
                      ", \"surfaces\": [";
    for (int32_t s = 0; s < object->surfaceCount; s++)
        out += (s ? ", " : "") + JsonString(object->surfaces[(size_t)s].name);
    out += "], \"chunks\": [";
    // Each chunk becomes a two-element array of its id and size, e.g. ["PNTS", 96].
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
    // The sizes are right-aligned in ten columns so the list lines up.
    for (const LwobChunk& chunk : object->chunks) printf("  %s %10u\n", chunk.id, chunk.size);
    printf("points: %d\n", object->pointCount);
    printf("polygons: %d", object->polygonCount);
    if (object->detailPolygonCount > 0) printf(" (%d detail polygons dropped)", object->detailPolygonCount);
    printf("\nsurfaces: %d\n", object->surfaceCount);
    for (const LwobSurface& surface : object->surfaces)
        printf("  \"%s\"%s\n", surface.name.c_str(), surface.bodySize ? "" : " (no SURF chunk)");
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
    bool json = false;
    // The option and the file name may come in either order; argv[0] is not looked at.
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--json")) {
            json = true;
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            fprintf(stderr, "tavrin info: unknown option '%s'\nusage: tavrin info FILE.lwo [--json]\n", argv[i]);
            // Status 2 marks a usage error, 1 a failed read or write, 0 success.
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
    // The loader owns the object, which goes back to it through Release once printing is done.
    LwobObject* object = objectLoader.Load(fileName);
    if (!object) {
        fprintf(stderr, "tavrin: can't read %s: %s\n", fileName, objectLoadError);
        return 1;
    }
    if (json) PrintJson(object);
    else PrintText(fileName, object);
    objectLoader.Release(object);
    // Output still buffered in stdout is written here, so a write that fails, e.g. to a full disk
    // or closed pipe, still ends with status 1.
    if (fflush(stdout) != 0) {
        fprintf(stderr, "tavrin info: can't write the output\n");
        return 1;
    }
    return 0;
}
