#include "core/scene/scene_file.h"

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
#include <new>
#include <string>

#include "core/anim/pose_table.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/mesh/mesh_store.h"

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

void SceneFromProgram(Scene& scene)
{
    memcpy(scene.tracks, PhonemeTrack, sizeof scene.tracks);
    memcpy(scene.channels, PerformanceChannels, sizeof scene.channels);
    memcpy(scene.groupNames, GroupNames, sizeof scene.groupNames);
    scene.startFrame = FrameRange.startFrame;
    scene.endFrame = FrameRange.endFrame;
    scene.frameRate = FrameRate;
    scene.lastFrame = FrameLimit;
    scene.soundFrames = SoundLoaded ? SoundFrameCount : 0;
    snprintf(scene.modelName, sizeof scene.modelName, "%s", templatePath);
    snprintf(scene.targetName, sizeof scene.targetName, "%s", posePath);
}

void SceneForWriting(Scene& scene)
{
    if (!SoundLoaded) FrameLimit = FrameRange.endFrame;
    SceneFromProgram(scene);
}

void SceneIntoProgram(const Scene& scene)
{
    memcpy(PhonemeTrack, scene.tracks, sizeof scene.tracks);
    memcpy(PerformanceChannels, scene.channels, sizeof scene.channels);
    memcpy(GroupNames, scene.groupNames, sizeof scene.groupNames);
    FrameRange.startFrame = scene.startFrame;
    FrameRange.endFrame = scene.endFrame;
    FrameRate = scene.frameRate;
    SpeedNtsc = FrameRate == 30.0f;
    SpeedFilm = FrameRate == 24.0f;
    SpeedPal = FrameRate == 25.0f;
}

static bool TrackHasKeysIn(const Scene& scene, int track)
{
    for (int f = 1; f <= LastKeyFrame; f++)
        if (scene.tracks[track - 1][f] != NoKey) return true;
    return false;
}

std::string FormatScene(const Scene& scene)
{
    int32_t last = scene.lastFrame;
    // The arrays end at frame 10000; nothing beyond them exists to write.
    if (last > TrackFrameCount - 1) last = TrackFrameCount - 1;

    std::string out;
    out.reserve((size_t)(last > 0 ? last : 0) * 24 + 1024);
    for (int f = 1; f <= last; f++)
        Append(out, "p %d %d\t\t %s\r\n", f, scene.tracks[0][f], TrackLabel(scene.tracks[0][f]));
    if (TrackHasKeysIn(scene, 2))
        for (int f = 1; f <= last; f++)
            Append(out, "p2 %d %d\t\t %s\r\n", f, scene.tracks[1][f], TrackLabel(scene.tracks[1][f]));
    out += "#chan <chan> <frame> <datax> <datay> <link0> <link1> <link2> <link3> <link4>\r\n";
    out += "\r\n";
    for (int c = 0; c < ChannelCount; c++) {
        const PerformanceChannel& ch = scene.channels[c];
        if (!ch.enabled) continue;
        for (int f = 1; f <= last; f++)
            Append(out, "chan %d %d %f %f %d %d %d %d\r\n", c, f, ch.x[f], ch.y[f], ch.links[0], ch.links[1],
                   ch.links[2], ch.links[3]);
    }
    out += "#g <perf_group#> <perf_group names>\r\n";
    for (int c = 0; c < ChannelCount; c++)
        Append(out, "g %d %s\r\n", c, scene.groupNames[c]);
    Append(out, "range %d %d\r\n", scene.startFrame, scene.endFrame);
    Append(out, "modelname %s\r\n", scene.modelName);
    Append(out, "targetname %s\r\n", scene.targetName);
    if (scene.frameRate == 30.0f) out += "speed video\r\n";
    else if (scene.frameRate == 24.0f) out += "speed film\r\n";
    else if (scene.frameRate == 25.0f) out += "speed pal\r\n";
    out += "\r\n\r\n";
    return out;
}

int WriteScene(const char* fileName, const Scene& scene)
{
    if (!fileName || !fileName[0]) return ENOENT;
    std::string text;
    try {
        text = FormatScene(scene);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return WriteFileReplacing(fileName, text.data(), text.size());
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

// Whether a line is one the writer writes: its first word is a record's
// name. Lines are read by their first character alone, so this only tells a
// scene from a file that merely has lines starting with those letters.
bool IsSceneRecord(const char* line)
{
    static const char* const names[] = {"p", "p2", "chan", "g", "range", "speed", "modelname", "targetname"};
    const size_t n = strcspn(line, " \t\r\n");
    for (const char* name : names)
        if (strlen(name) == n && !strncmp(line, name, n)) return true;
    return false;
}

void ReadSceneLine(char* line, Scene& scene, std::string* rangeNotes)
{
    // CR belongs to the line end of a CR LF file, never to a value.
    const char first = line[0];
    if (first == 'g') {
        const Tokens t = SplitLine(line, " \r\n");
        if (t.count < 3) return;
        const int32_t c = ToInt(t.token[1]);
        if (c < 0 || c >= ChannelCount) return;
        snprintf(scene.groupNames[c], GroupNameSize, "%s", t.token[2]);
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
        scene.frameRate = rate;
        return;
    }
    case 'p': {
        if (t.count < 3) return;
        const int track = line[1] == '2' ? 1 : 0;
        const int32_t f = ToInt(t.token[1]);
        const int32_t value = ToInt(t.token[2]);
        if (f < 0 || f > LastKeyFrame) return;
        if (value != NoKey && (value < 1 || value > RestPoseIndex)) return;
        scene.tracks[track][f] = value;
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
        PerformanceChannel& ch = scene.channels[c];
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
        if (scene.soundFrames > 0 && end > scene.soundFrames) end = scene.soundFrames;
        // The transport keeps the start at 1 or more and the end at 2 or
        // more; a file may not put the range where the program cannot.
        if (start < 1) start = 1;
        if (end < 2) end = 2;
        scene.startFrame = start;
        scene.endFrame = end;
        if (rangeNotes)
            *rangeNotes += "start=" + std::to_string(start) + "\nend=" + std::to_string(end) + "\n";
        return;
    }
    default:
        return;   // comments, modelname, targetname, empty lines
    }
}

}  // namespace

int32_t ReadSceneText(const char* text, size_t size, Scene& scene, std::string* rangeNotes)
{
    if (rangeNotes) rangeNotes->clear();
    for (int t = 0; t < 2; t++)
        for (int f = 0; f <= LastKeyFrame; f++)
            scene.tracks[t][f] = NoKey;

    // Lines are taken at most 254 characters at a time; the rest of a longer
    // line is read as if it were the next line. LF, CR LF and a lone CR all
    // end a line.
    int32_t records = 0;
    char line[256];
    size_t pos = 0;
    while (pos < size) {
        size_t n = 0;
        while (pos < size && n < 254) {
            const char ch = text[pos++];
            line[n++] = ch;
            if (ch == '\n') break;
            if (ch == '\r') {
                if (pos < size && text[pos] == '\n') line[n++] = text[pos++];
                break;
            }
        }
        line[n] = 0;
        // A NUL inside the line ends it, as it would for a C string.
        records += IsSceneRecord(line);
        ReadSceneLine(line, scene, rangeNotes);
    }
    return records;
}

bool ReadScene(const char* fileName, Scene& scene, char* why, size_t whySize, std::string* rangeNotes)
{
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    char reason[ReasonSize];
    // A scene of 9999 frames with eight channels is under 8 MB.
    if (!ReadWholeFile(fileName, data, size, reason, sizeof reason, (uint64_t)256 << 20)) {
        SayWhy(why, whySize, "%s", reason);
        return false;
    }
    std::unique_ptr<Scene> read(new Scene(scene));
    if (ReadSceneText(reinterpret_cast<const char*>(data.get()), size, *read, rangeNotes) == 0) {
        SayWhy(why, whySize, "no scene in it");
        return false;
    }
    scene = *read;
    return true;
}
