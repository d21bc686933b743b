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
#include "core/time/sound.h"

// A reader that takes lines 254 characters at a time reads the rest of a
// longer line as a record of its own: no file line may be longer.
enum { LongestFileLine = 254 };

static const char* const fileRecordNames[3] = {"modelfile", "targetfile", "audiofile"};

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
    snprintf(scene.modelName, sizeof scene.modelName, "%s", templatePath);
    snprintf(scene.targetName, sizeof scene.targetName, "%s", posePath);
    snprintf(scene.modelFile, sizeof scene.modelFile, "%s", modelPath);
    snprintf(scene.poseFile, sizeof scene.poseFile, "%s", posePath);
    snprintf(scene.soundFile, sizeof scene.soundFile, "%s", SoundLoaded ? soundPath : "");
    scene.rangeRead = 0;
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

// A path as an absolute one, by its spelling alone: the working folder in
// front of a relative path, "." and empty parts dropped, ".." taking off the
// part before it. Links are not followed: a file is recorded as it was named.
static std::string AbsoluteSpelling(const char* path)
{
    std::string whole;
    if (path[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) whole = cwd;
        whole += '/';
    }
    whole += path;
    std::string out;
    size_t pos = 0;
    while (pos < whole.size()) {
        size_t next = whole.find('/', pos);
        if (next == std::string::npos) next = whole.size();
        const std::string part = whole.substr(pos, next - pos);
        pos = next + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            const size_t slash = out.rfind('/');
            out.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        out += '/';
        out += part;
    }
    return out.empty() ? "/" : out;
}

static std::string FolderOf(const char* fileName)
{
    const char* slash = strrchr(fileName, '/');
    if (!slash) return ".";
    if (slash == fileName) return "/";
    return std::string(fileName, (size_t)(slash - fileName));
}

// The name a file is recorded under: its path from sceneFolder when it lies
// inside that folder, else its name as loaded.
static std::string RecordedName(const char* file, const char* sceneFolder)
{
    if (!sceneFolder) return file;
    const std::string folder = AbsoluteSpelling(sceneFolder);
    const std::string path = AbsoluteSpelling(file);
    const std::string prefix = folder == "/" ? folder : folder + "/";
    if (path.size() > prefix.size() && !path.compare(0, prefix.size(), prefix)) return path.substr(prefix.size());
    return file;
}

// The record line of one file, or empty when the file is not recorded.
static std::string FileRecordLine(int record, const char* file, const char* sceneFolder)
{
    if (!file[0]) return "";
    const std::string name = RecordedName(file, sceneFolder);
    if (name.find_first_of("\r\n") != std::string::npos) return "";
    std::string line = std::string(fileRecordNames[record]) + " " + name + "\r\n";
    return line.size() <= LongestFileLine ? line : "";
}

static const char* SceneFile(const Scene& scene, int record)
{
    return record == 0 ? scene.modelFile : record == 1 ? scene.poseFile : scene.soundFile;
}

void SceneFilesNotRecorded(const Scene& scene, const char* sceneFileName, char* skipped, size_t skippedSize)
{
    static const char* const what[3] = {"the model", "the pose set", "the sound"};
    std::string list;
    const std::string folder = FolderOf(sceneFileName);
    for (int r = 0; r < 3; r++)
        if (SceneFile(scene, r)[0] && FileRecordLine(r, SceneFile(scene, r), folder.c_str()).empty())
            list += (list.empty() ? "" : ", ") + std::string(what[r]);
    snprintf(skipped, skippedSize, "%s", list.c_str());
}

// The lines of the tracks and channels are most of a scene (100,000 of them
// with a sound and eight channels): their numbers are written by hand, to
// the very characters printf's "%d" and "%f" give.
static void AppendInt(std::string& out, int32_t value)
{
    char digits[12];
    int n = 0;
    uint32_t magnitude = value < 0 ? 0u - (uint32_t)value : (uint32_t)value;
    do {
        digits[n++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) out += '-';
    while (n) out += digits[--n];
}

// "%f" of a float: six decimals, rounded as printf rounds (to nearest, ties to
// even, on the float's exact value). A float times 10^6 is exact in a double
// (24 + 20 bits of mantissa), so nearbyint rounds the exact value; floats too
// large for that go through printf.
static void AppendFixed6(std::string& out, float value)
{
    const double scaled = (double)value * 1e6;
    if (!(std::fabs(scaled) < 9.0e15)) {
        Append(out, "%f", (double)value);
        return;
    }
    const uint64_t units = (uint64_t)std::fabs(std::nearbyint(scaled));
    if (std::signbit(value)) out += '-';
    char text[24];
    int n = 0;
    uint64_t whole = units / 1000000;
    uint32_t fraction = (uint32_t)(units % 1000000);
    for (int i = 0; i < 6; i++) {
        text[n++] = (char)('0' + fraction % 10);
        fraction /= 10;
    }
    text[n++] = '.';
    do {
        text[n++] = (char)('0' + whole % 10);
        whole /= 10;
    } while (whole);
    while (n) out += text[--n];
}

static void AppendTrackLine(std::string& out, const char* record, int32_t frame, int32_t value)
{
    out += record;
    AppendInt(out, frame);
    out += ' ';
    AppendInt(out, value);
    out += "\t\t ";
    out += TrackLabel(value);
    out += "\r\n";
}

std::string FormatScene(const Scene& scene, const char* sceneFolder)
{
    int32_t last = scene.lastFrame;
    // The arrays end at frame 10000; nothing beyond them exists to write.
    if (last > TrackFrameCount - 1) last = TrackFrameCount - 1;

    std::string out;
    int enabled = 0;
    for (const PerformanceChannel& ch : scene.channels) enabled += ch.enabled != 0;
    out.reserve((size_t)(last > 0 ? last : 0) * (48 + 44 * (size_t)enabled) + 4096);
    for (int f = 1; f <= last; f++) AppendTrackLine(out, "p ", f, scene.tracks[0][f]);
    if (TrackHasKeysIn(scene, 2))
        for (int f = 1; f <= last; f++) AppendTrackLine(out, "p2 ", f, scene.tracks[1][f]);
    out += "#chan <chan> <frame> <datax> <datay> <link0> <link1> <link2> <link3> <link4>\r\n";
    out += "\r\n";
    for (int c = 0; c < ChannelCount; c++) {
        const PerformanceChannel& ch = scene.channels[c];
        if (!ch.enabled) continue;
        // The links are the same on every line of the channel.
        std::string links;
        for (int k = 0; k < 4; k++) {
            links += ' ';
            AppendInt(links, ch.links[k]);
        }
        links += "\r\n";
        for (int f = 1; f <= last; f++) {
            out += "chan ";
            AppendInt(out, c);
            out += ' ';
            AppendInt(out, f);
            out += ' ';
            AppendFixed6(out, ch.x[f]);
            out += ' ';
            AppendFixed6(out, ch.y[f]);
            out += links;
        }
    }
    out += "#g <perf_group#> <perf_group names>\r\n";
    for (int c = 0; c < ChannelCount; c++)
        Append(out, "g %d %s\r\n", c, scene.groupNames[c]);
    Append(out, "range %d %d\r\n", scene.startFrame, scene.endFrame);
    Append(out, "modelname %s\r\n", scene.modelName);
    Append(out, "targetname %s\r\n", scene.targetName);
    for (int r = 0; r < 3; r++) out += FileRecordLine(r, SceneFile(scene, r), sceneFolder);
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
        text = FormatScene(scene, FolderOf(fileName).c_str());
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return WriteFileReplacing(fileName, text.data(), text.size());
}

// [SECTION] Reading

namespace {

// Splits one line into tokens on the given delimiters, in place, as strtok
// would: runs of delimiters separate tokens and none is empty.
struct Tokens {
    char* token[12];
    int count;
};

// Per character: 1 a delimiter of every line, 2 of lines other than g lines,
// 4 the end of the text.
struct DelimiterTable {
    uint8_t kind[256] = {};
    DelimiterTable()
    {
        kind[(uint8_t)' '] = kind[(uint8_t)'\n'] = kind[(uint8_t)'\r'] = 1;
        kind[(uint8_t)'/'] = 2;
        kind[0] = 4;
    }
};
const DelimiterTable delimiters;

Tokens SplitLine(char* line, bool slashSplits)
{
    Tokens t{};
    const uint8_t separates = slashSplits ? 3 : 1;
    uint8_t* p = reinterpret_cast<uint8_t*>(line);
    while (t.count < 12) {
        while (delimiters.kind[*p] & separates) p++;
        if (!*p) break;
        t.token[t.count++] = reinterpret_cast<char*>(p);
        while (!(delimiters.kind[*p] & (separates | 4))) p++;
        if (!*p) break;
        *p++ = 0;
    }
    return t;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The standard decimal conversion (leading digits, optional sign, no digits
// gives 0), held inside 32 bits instead of overflowing. Plain numbers are
// converted here; anything else goes through strtoll.
int32_t ToInt(const char* s)
{
    const bool negative = *s == '-';
    const char* d = s + negative;
    if (IsDigit(*d)) {
        int64_t v = 0;
        int n = 0;
        for (; IsDigit(*d) && n < 18; d++, n++) v = v * 10 + (*d - '0');
        if (!IsDigit(*d)) {
            if (negative) v = -v;
            return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : (int32_t)v;
        }
    }
    const long long v = strtoll(s, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return (int32_t)v;
}

// strtof of a plain decimal ("-0.250000"), when its digits make an integer
// below 2^24 and it has at most ten decimals: that integer and the power of
// ten are exact floats, so one division rounds as strtof rounds. Returns
// false for anything else.
bool PlainFloat(const char* s, float& out)
{
    static const float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const bool negative = *s == '-';
    const char* d = s + negative;
    if (!IsDigit(*d)) return false;
    uint64_t m = 0;
    int decimals = 0;
    for (; IsDigit(*d); d++) {
        m = m * 10 + (uint64_t)(*d - '0');
        if (m >= (1u << 24)) return false;
    }
    if (*d == '.') {
        const char* first = ++d;
        const char* end = first;
        while (IsDigit(*end)) end++;
        const char* last = end;
        while (last > first && last[-1] == '0') last--;   // trailing zeros change nothing
        for (const char* c = first; c < last; c++) {
            m = m * 10 + (uint64_t)(*c - '0');
            if (m >= (1u << 24) || ++decimals > 10) return false;
        }
        d = end;
    }
    // An exponent or a hexadecimal part would go on being read by strtof.
    if (*d == 'e' || *d == 'E' || *d == 'x' || *d == 'X' || *d == 'p' || *d == 'P') return false;
    const float v = (float)m / powers[decimals];
    out = negative ? -v : v;
    return true;
}

bool ToFloat(const char* s, float& out)
{
    if (PlainFloat(s, out)) return true;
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
    static const char* const names[] = {"p",          "p2",        "chan",       "g",         "range",
                                        "speed",      "modelname", "targetname", "modelfile", "targetfile",
                                        "audiofile"};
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
        const Tokens t = SplitLine(line, false);
        if (t.count < 3) return;
        const int32_t c = ToInt(t.token[1]);
        if (c < 0 || c >= ChannelCount) return;
        snprintf(scene.groupNames[c], GroupNameSize, "%s", t.token[2]);
        return;
    }
    const Tokens t = SplitLine(line, true);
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
        // The transport keeps the start at 1 or more and the end at 2 or
        // more; a file may not put the range where the program cannot.
        if (start < 1) start = 1;
        if (end < 2) end = 2;
        scene.startFrame = start;
        scene.endFrame = end;
        scene.rangeRead = 1;
        if (rangeNotes)
            *rangeNotes += "start=" + std::to_string(start) + "\nend=" + std::to_string(end) + "\n";
        return;
    }
    default:
        return;   // comments, modelname, targetname, the file records, empty lines
    }
}

// The file record a line starts, or -1.
int FileRecordOf(const char* text, size_t size)
{
    for (int r = 0; r < 3; r++) {
        const size_t n = strlen(fileRecordNames[r]);
        if (size > n && !memcmp(text, fileRecordNames[r], n) && text[n] == ' ') return r;
    }
    return -1;
}

char* SceneFileOf(Scene& scene, int record)
{
    return record == 0 ? scene.modelFile : record == 1 ? scene.poseFile : scene.soundFile;
}

}  // namespace

int32_t ReadSceneText(const char* text, size_t size, Scene& scene, std::string* rangeNotes)
{
    if (rangeNotes) rangeNotes->clear();
    for (int t = 0; t < 2; t++)
        for (int f = 0; f <= LastKeyFrame; f++)
            scene.tracks[t][f] = NoKey;
    // The files are the scene's own: a scene without them names none.
    for (int r = 0; r < 3; r++) SceneFileOf(scene, r)[0] = 0;
    scene.rangeRead = 0;

    // Lines are taken at most 254 characters at a time; the rest of a longer
    // line is read as if it were the next line. LF, CR LF and a lone CR all
    // end a line.
    int32_t records = 0;
    char line[256];
    size_t pos = 0;
    while (pos < size) {
        // A file record is its whole line, however long: the name is the
        // rest of it, spaces included.
        const int record = FileRecordOf(text + pos, size - pos);
        if (record >= 0) {
            const size_t start = pos + strlen(fileRecordNames[record]) + 1;
            size_t end = start;
            while (end < size && text[end] != '\n' && text[end] != '\r' && text[end] != 0) end++;
            snprintf(SceneFileOf(scene, record), SceneFileNameSize, "%.*s", (int)(end - start), text + start);
            records++;
            pos = end;
            if (pos < size && text[pos] == '\r') pos++;
            if (pos < size && text[pos] == '\n') pos++;
            continue;
        }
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
    // Names recorded relative to the scene are found beside it.
    const std::string folder = FolderOf(fileName);
    for (int r = 0; r < 3; r++) {
        char* file = SceneFileOf(*read, r);
        if (!file[0] || file[0] == '/') continue;
        const std::string resolved = folder + "/" + file;
        if (resolved.size() < SceneFileNameSize) snprintf(file, SceneFileNameSize, "%s", resolved.c_str());
        else file[0] = 0;
    }
    scene = *read;
    return true;
}
