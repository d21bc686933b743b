#include "scene/scene_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "anim/channels.h"
#include "anim/phoneme_tracks.h"
#include "anim/pose_table.h"
#include "base/status.h"
#include "formats/lwob_reader.h"
#include "formats/template_writer.h"
#include "mesh/mesh_store.h"
#include "base/frames.h"

// [SECTION] Writing

static void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
static void Append(std::string& out, const char* format, ...)
{
    char line[600];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) return;
    if ((size_t)n < sizeof line) {
        out.append(line, (size_t)n);
        return;
    }
    std::string longLine((size_t)n + 1, '\0');
    va_start(args, format);
    vsnprintf(longLine.data(), longLine.size(), format, args);
    va_end(args);
    out.append(longLine.data(), (size_t)n);
}

static const char* TrackLabel(int32_t value)
{
    return value > 0 ? PoseLabel(value) : "";
}

std::string FormatScene()
{
    if (!SoundLoaded) FrameLimit = FrameRange.endFrame;
    int32_t last = FrameLimit;
    // The arrays end at frame 10000; nothing beyond them exists to write.
    if (last > TrackFrameCount - 1) last = TrackFrameCount - 1;

    std::string out;
    out.reserve((size_t)(last > 0 ? last : 0) * 24 + 1024);
    for (int f = 1; f <= last; f++)
        Append(out, "p %d %d\t\t %s\r\n", f, PhonemeTrack[0][f], TrackLabel(PhonemeTrack[0][f]));
    if (TrackHasKeys(2))
        for (int f = 1; f <= last; f++)
            Append(out, "p2 %d %d\t\t %s\r\n", f, PhonemeTrack[1][f], TrackLabel(PhonemeTrack[1][f]));
    out += "#chan <chan> <frame> <datax> <datay> <link0> <link1> <link2> <link3> <link4>\r\n";
    out += "\r\n";
    for (int c = 0; c < ChannelCount; c++) {
        const PerformanceChannel& ch = PerformanceChannels[c];
        if (!ch.enabled) continue;
        for (int f = 1; f <= last; f++)
            Append(out, "chan %d %d %f %f %d %d %d %d\r\n", c, f, ch.x[f], ch.y[f], ch.links[0], ch.links[1],
                   ch.links[2], ch.links[3]);
    }
    out += "#g <perf_group#> <perf_group names>\r\n";
    for (int c = 0; c < ChannelCount; c++)
        Append(out, "g %d %s\r\n", c, GroupNames[c]);
    Append(out, "range %d %d\r\n", FrameRange.startFrame, FrameRange.endFrame);
    Append(out, "modelname %s\r\n", templatePath);
    Append(out, "targetname %s\r\n", posePath);
    if (FrameRate == 30.0f) out += "speed video\r\n";
    else if (FrameRate == 24.0f) out += "speed film\r\n";
    else if (FrameRate == 25.0f) out += "speed pal\r\n";
    out += "\r\n\r\n";
    return out;
}

int WriteScene(const char* fileName)
{
    if (!fileName || !fileName[0]) return ENOENT;
    // Replacing goes through a rename, which would ignore a write-protected
    // file and turn a link into a plain file: honour both as a plain write would.
    char target[PATH_MAX];
    struct stat st;
    if (lstat(fileName, &st) == 0) {
        if (!realpath(fileName, target)) return errno;
        if (access(target, W_OK) != 0) return errno;
    } else {
        if (errno != ENOENT) return errno;
        snprintf(target, sizeof target, "%s", fileName);
    }
    const std::string text = FormatScene();
    return WriteFileReplacing(target, text.data(), text.size());
}

// [SECTION] Reading

namespace {

// Splits one line into tokens on the given delimiters, in place.
struct Tokens {
    char* token[12];
    int count;
};

Tokens SplitLine(char* line, const char* delimiters)
{
    Tokens t{};
    char* save = nullptr;
    for (char* s = strtok_r(line, delimiters, &save); s && t.count < 12; s = strtok_r(nullptr, delimiters, &save))
        t.token[t.count++] = s;
    return t;
}

// The standard decimal conversion (leading digits, optional sign, no digits
// gives 0), held inside 32 bits instead of overflowing.
int32_t ToInt(const char* s)
{
    const long long v = strtoll(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int32_t)v;
}

bool ToFloat(const char* s, float& out)
{
    const float v = strtof(s, nullptr);
    // "nan" and "inf" convert, but would spread through every vertex.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ValidLink(int32_t link) { return link >= 1 && link <= 51; }

void ReadSceneLine(char* line)
{
    // CR belongs to the line end of a CR LF file, never to a value.
    const char first = line[0];
    if (first == 'g') {
        const Tokens t = SplitLine(line, " \r\n");
        if (t.count < 3) return;
        const int32_t c = ToInt(t.token[1]);
        if (c < 0 || c >= ChannelCount) return;
        snprintf(GroupNames[c], GroupNameSize, "%s", t.token[2]);
        return;
    }
    const Tokens t = SplitLine(line, "/ \r\n");
    switch (first) {
    case 's': {
        if (t.count < 2) return;
        float rate;
        switch (t.token[1][0]) {
        case 'v': rate = 30.0f; break;
        case 'f': rate = 24.0f; break;
        case 'p': rate = 25.0f; break;
        default: return;
        }
        FrameRate = rate;
        SpeedNtsc = rate == 30.0f;
        SpeedFilm = rate == 24.0f;
        SpeedPal = rate == 25.0f;
        return;
    }
    case 'p': {
        if (t.count < 3) return;
        const int track = line[1] == '2' ? 1 : 0;
        const int32_t f = ToInt(t.token[1]);
        const int32_t value = ToInt(t.token[2]);
        if (f < 0 || f > LastKeyFrame) return;
        if (value != NoKey && (value < 1 || value > RestPoseIndex)) return;
        PhonemeTrack[track][f] = value;
        return;
    }
    case 'c': {
        if (t.count < 9) return;
        const int32_t c = ToInt(t.token[1]);
        const int32_t f = ToInt(t.token[2]);
        float x, y;
        int32_t links[4];
        for (int k = 0; k < 4; k++) links[k] = ToInt(t.token[5 + k]);
        if (c < 0 || c >= ChannelCount) return;
        if (!ToFloat(t.token[3], x) || !ToFloat(t.token[4], y)) return;
        for (int k = 0; k < 4; k++)
            if (!ValidLink(links[k])) return;
        PerformanceChannel& ch = PerformanceChannels[c];
        ch.enabled = 1;
        if (f < 0 || f > LastKeyFrame) return;
        ch.x[f] = x;
        ch.y[f] = y;
        for (int k = 0; k < 4; k++) ch.links[k] = links[k];
        return;
    }
    case 'r': {
        if (t.count < 3) return;
        int32_t start = ToInt(t.token[1]);
        int32_t end = ToInt(t.token[2]);
        if (start > 9997) start = 9997;
        if (end > 9998) end = 9998;
        if (SoundLoaded == 1 && end > SoundFrameCount) end = SoundFrameCount;
        // The transport keeps the start at 1 or more and the end at 2 or
        // more; a file may not put the range where the program cannot.
        if (start < 1) start = 1;
        if (end < 2) end = 2;
        FrameRange.startFrame = start;
        FrameRange.endFrame = end;
        printf("start=%d\n", start);
        printf("end=%d\n", end);
        return;
    }
    default:
        return;   // comments, modelname, targetname, empty lines
    }
}

}  // namespace

void ReadSceneText(const char* text, size_t size)
{
    for (int t = 0; t < 2; t++)
        for (int f = 0; f <= LastKeyFrame; f++)
            PhonemeTrack[t][f] = NoKey;

    // Lines are taken at most 254 characters at a time; the rest of a longer
    // line is read as if it were the next line.
    char line[256];
    size_t pos = 0;
    while (pos < size) {
        size_t n = 0;
        while (pos < size && n < 254) {
            const char ch = text[pos++];
            line[n++] = ch;
            if (ch == '\n') break;
        }
        line[n] = 0;
        // A NUL inside the line ends it, as it would for a C string.
        ReadSceneLine(line);
    }
}

bool ReadScene(const char* fileName, char* why, size_t whySize)
{
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    char reason[200];
    if (!ReadWholeFile(fileName, data, size, reason, sizeof reason)) {
        if (why && whySize) snprintf(why, whySize, "%s", reason);
        return false;
    }
    ReadSceneText(reinterpret_cast<const char*>(data.get()), size);
    return true;
}

static const char* OwnName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void PutSceneChosen(const char* name)
{
    if (!name || !name[0]) return;
    ShowStatusNow("saving %s.", name);
    const int error = WriteScene(name);
    if (error) ShowStatusNow("Can't write %s: %s", OwnName(name), strerror(error));
}

void GetSceneChosen(const char* name)
{
    if (!name || !name[0]) return;
    char why[200];
    if (!ReadScene(name, why, sizeof why)) ShowStatusNow("Can't read %s: %s", OwnName(name), why);
}
