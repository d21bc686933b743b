// Breakdown files into phoneme keys. Each format is read line by line (the
// JSON through nlohmann-json's event parser, with the line of every cue noted
// while it is parsed), every fault stops the read with one reason, and the
// track is only written once the whole file has been read.
//
// [SECTION] The mouth-shape table and the user's overrides
// [SECTION] Lines, tokens and numbers
// [SECTION] The three formats
// [SECTION] Reading and applying
#include "core/formats/breakdown.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/mesh/mesh_store.h"

// [SECTION] The mouth-shape table and the user's overrides

const MouthShape AlignerShapes[9] = {
    {"A", 43, "MM"},   {"B", 40, "SS"},    {"C", 48, "EH/A"},  {"D", 45, "BIG AH"}, {"E", 36, "OH"},
    {"F", 35, "OO/W"}, {"G", 46, "VV/FF"}, {"H", 49, "LL"},    {"X", RestPoseIndex, "rest"},
};

const MouthShape HandTimingShapes[10] = {
    {"AI", 33, "AH"},   {"E", 37, "EE/YY"}, {"O", 36, "OH"},      {"U", 35, "OO/W"}, {"WQ", 35, "OO/W"},
    {"L", 49, "LL"},    {"MBP", 47, "PP/BB"}, {"FV", 46, "VV/FF"}, {"etc", 38, "TT"}, {"rest", RestPoseIndex, "rest"},
};

static bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y) return false;
    }
    return true;
}

static int32_t MapPose(const MouthShapeMap* map, std::string_view name)
{
    if (map)
        for (int32_t i = 0; i < map->count; i++)
            if (SameName(map->names[i], name)) return map->poses[i];
    return -1;
}

template <size_t N>
static int32_t TablePose(const MouthShape (&table)[N], std::string_view name)
{
    for (const MouthShape& shape : table)
        if (SameName(shape.name, name)) return shape.pose;
    return -1;
}

static int32_t ShapePose(const MouthShapeMap* map, std::string_view name, bool handTiming)
{
    const int32_t mapped = MapPose(map, name);
    if (mapped > 0) return mapped;
    return handTiming ? TablePose(HandTimingShapes, name) : TablePose(AlignerShapes, name);
}

int32_t MouthShapePose(const MouthShapeMap* map, const char* name, bool handTiming)
{
    return ShapePose(map, name, handTiming);
}

// [SECTION] Lines, tokens and numbers

namespace {

// Walks text line by line: LF or CR LF ends, a UTF-8 byte order mark skipped.
struct LineReader {
    std::string_view text;
    size_t at = 0;
    int32_t number = 0;   // of the line last returned, from 1

    explicit LineReader(std::string_view whole) : text(whole)
    {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") at = 3;
    }
    bool Next(std::string_view& line)
    {
        if (at >= text.size()) return false;
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        at = end + 1;
        number++;
        return true;
    }
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Splits a line into its space- or TAB-separated fields; at most max of them
// are kept, the count says how many there were.
int Fields(std::string_view line, std::string_view* fields, int max)
{
    int count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) i++;
        if (i >= line.size()) break;
        const size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) i++;
        if (count < max) fields[count] = line.substr(start, i - start);
        count++;
    }
    return count;
}

// A plain decimal: an optional sign, digits, an optional fraction. No
// exponent, no "inf" or "nan", nothing after it.
bool ParseDecimal(std::string_view s, double& value)
{
    size_t i = 0, digits = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) i++;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++, digits++;
    if (i < s.size() && s[i] == '.') {
        i++;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++, digits++;
    }
    if (digits == 0 || i != s.size()) return false;
    const size_t skip = s[0] == '+' ? 1 : 0;
    const auto result = std::from_chars(s.data() + skip, s.data() + s.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && std::isfinite(value);
}

bool ParseInteger(std::string_view s, int64_t& value)
{
    const size_t skip = !s.empty() && s[0] == '+' ? 1 : 0;
    if (s.size() == skip) return false;
    const auto result = std::from_chars(s.data() + skip, s.data() + s.size(), value);
    return result.ec == std::errc() && result.ptr == s.data() + s.size();
}

// A name from the file as a message quotes it: cut short, and only what prints.
std::string Quoted(std::string_view s)
{
    std::string out = "\"";
    for (size_t i = 0; i < s.size() && i < 40; i++)
        out += (unsigned char)s[i] >= 0x20 && s[i] != 0x7F ? s[i] : '?';
    if (s.size() > 40) out += "...";
    return out + "\"";
}

}  // namespace

// Poses that the mouth-shape file may name: "rest", 1..50, or a label.
static int32_t PoseOfText(std::string_view text)
{
    if (SameName(text, "rest")) return RestPoseIndex;
    int64_t number = 0;
    if (ParseInteger(text, number)) return number >= 1 && number <= LastPose ? (int32_t)number : -1;
    // "BIG  AH" is "BIG AH": runs of spaces count as one.
    std::string squeezed;
    for (char c : text) {
        if (IsSpace(c)) {
            if (!squeezed.empty() && squeezed.back() != ' ') squeezed += ' ';
        } else {
            squeezed += c;
        }
    }
    for (int pose = 1; pose <= LastPose; pose++)
        if (SameName(PoseLabel(pose), squeezed)) return pose;
    return -1;
}

bool ParseMouthShapeText(const char* text, size_t size, const char* shownName, MouthShapeMap& map, char* why,
                         size_t whySize)
{
    map.count = 0;
    LineReader reader(std::string_view(text, size));
    std::string_view line;
    while (reader.Next(line)) {
        const size_t hash = line.find('#');
        if (hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        size_t nameEnd = 0;
        while (nameEnd < line.size() && !IsSpace(line[nameEnd])) nameEnd++;
        const std::string_view name = line.substr(0, nameEnd);
        const std::string_view poseText = Trim(line.substr(nameEnd));
        const char* fault = nullptr;
        std::string detail;
        int32_t pose = -1;
        if (name.size() >= MouthShapeNameSize) {
            fault = "the shape name %s is too long";
            detail = Quoted(name);
        } else if (poseText.empty()) {
            fault = "%s needs a pose: a pose label, a pose number 1 to 50, or rest";
            detail = Quoted(name);
        } else if ((pose = PoseOfText(poseText)) < 0) {
            fault = "%s is no pose: give a pose label, a pose number 1 to 50, or rest";
            detail = Quoted(poseText);
        }
        if (!fault && !SetMouthShape(map, name, pose)) {
            fault = "more than %s shape names";
            detail = std::to_string((int)MaxMouthShapeEntries);
        }
        if (fault) {
            char reason[256];
            snprintf(reason, sizeof reason, fault, detail.c_str());
            SayWhy(why, whySize, "%s line %d: %s", shownName, reader.number, reason);
            map.count = 0;
            return false;
        }
    }
    return true;
}

bool SetMouthShape(MouthShapeMap& map, std::string_view name, int32_t pose)
{
    int32_t slot = 0;
    while (slot < map.count && !SameName(map.names[slot], name)) slot++;
    if (slot == MaxMouthShapeEntries) return false;
    snprintf(map.names[slot], MouthShapeNameSize, "%.*s", (int)name.size(), name.data());
    map.poses[slot] = pose;
    if (slot == map.count) map.count++;
    return true;
}

bool ReadMouthShapeFile(const char* fileName, MouthShapeMap& map, char* why, size_t whySize)
{
    map.count = 0;
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    char reason[ReasonSize];
    if (!ReadWholeFile(fileName, data, size, reason, sizeof reason, 1 << 20)) {
        SayWhy(why, whySize, "Can't read %s: %s", fileName, reason);
        return false;
    }
    return ParseMouthShapeText((const char*)data.get(), size, fileName, map, why, whySize);
}

std::string UserMouthShapeFile()
{
    const std::string folder = UserConfigFolder();
    return folder.empty() ? folder : folder + "/tavrin/mouth_shapes.txt";
}

bool LoadUserMouthShapes(MouthShapeMap& map, char* why, size_t whySize)
{
    map.count = 0;
    const std::string path = UserMouthShapeFile();
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return true;
    return ReadMouthShapeFile(path.c_str(), map, why, whySize);
}

// [SECTION] The three formats

int32_t FrameOfSeconds(double seconds, float frameRate)
{
    const double exact = seconds * (double)frameRate;
    if (!(exact < (double)LastKeyFrame + 0.5)) return -1;
    const int32_t frame = (int32_t)std::lround(exact);
    return frame < 1 ? 1 : frame;
}

namespace {

// What every format's reader shares: the name to show, the reason, and the
// keys gathered so far (a later key on the same frame replaces the earlier).
struct Reading {
    const char* shownName;
    float frameRate;
    const MouthShapeMap* map;
    Breakdown* out;
    char* why;
    size_t whySize;

    bool Fail(int32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)))
    {
        char reason[512];
        va_list args;
        va_start(args, format);
        vsnprintf(reason, sizeof reason, format, args);
        va_end(args);
        if (line > 0)
            SayWhy(why, whySize, "%s line %d: %s", shownName, line, reason);
        else
            SayWhy(why, whySize, "%s: %s", shownName, reason);
        out->keys.clear();
        return false;
    }
    void Add(int32_t frame, int32_t pose)
    {
        if (!out->keys.empty() && out->keys.back().frame == frame)
            out->keys.back().pose = pose;
        else
            out->keys.push_back({frame, pose});
    }
    // A time of a cue on line as a frame, or a failure.
    bool Frame(int32_t line, std::string_view text, double seconds, int32_t& frame)
    {
        if (seconds < 0) return Fail(line, "negative time %.*s", (int)text.size(), text.data());
        frame = FrameOfSeconds(seconds, frameRate);
        if (frame < 0)
            return Fail(line, "time %.*s is past the last frame %d at %g frames/s", (int)text.size(), text.data(),
                        (int)LastKeyFrame, (double)frameRate);
        return true;
    }
    bool Shape(int32_t line, std::string_view name, bool handTiming, int32_t& pose)
    {
        pose = ShapePose(map, name, handTiming);
        if (pose < 0) return Fail(line, "unknown mouth shape %s", Quoted(name).c_str());
        return true;
    }
};

bool ReadTsv(Reading& r, std::string_view text)
{
    LineReader reader(text);
    std::string_view line, previousText;
    double previous = 0;
    while (reader.Next(line)) {
        std::string_view fields[2];
        const int count = Fields(line, fields, 2);
        if (count == 0) continue;
        if (count != 2) return r.Fail(reader.number, "expected a time in seconds, a TAB and a mouth shape");
        double seconds = 0;
        if (!ParseDecimal(fields[0], seconds))
            return r.Fail(reader.number, "%s is not a time in seconds", Quoted(fields[0]).c_str());
        if (!previousText.empty() && seconds < previous)
            return r.Fail(reader.number, "time %.*s comes before the time above it (%.*s)", (int)fields[0].size(),
                          fields[0].data(), (int)previousText.size(), previousText.data());
        int32_t frame = 0, pose = 0;
        if (!r.Frame(reader.number, fields[0], seconds, frame) || !r.Shape(reader.number, fields[1], false, pose))
            return false;
        r.Add(frame, pose);
        previous = seconds;
        previousText = fields[0];
    }
    return true;
}

bool IsAlignerName(std::string_view name)
{
    return TablePose(AlignerShapes, name) >= 0;
}

bool ReadSwitchData(Reading& r, std::string_view text)
{
    struct Line {
        int32_t number;
        int32_t frame;
        std::string_view name;
    };
    std::vector<Line> lines;
    LineReader reader(text);
    std::string_view line;
    bool headerSeen = false;
    int64_t previous = -1;
    while (reader.Next(line)) {
        std::string_view fields[2];
        const int count = Fields(line, fields, 2);
        if (count == 0) continue;
        if (!headerSeen) {
            headerSeen = true;   // the caller has checked it
            continue;
        }
        if (count != 2) return r.Fail(reader.number, "expected a frame number and a mouth shape");
        int64_t frame = 0;
        if (!ParseInteger(fields[0], frame))
            return r.Fail(reader.number, "%s is not a frame number", Quoted(fields[0]).c_str());
        if (frame < 0) return r.Fail(reader.number, "negative frame %lld", (long long)frame);
        if (frame > LastKeyFrame)
            return r.Fail(reader.number, "frame %lld is past the last frame %d", (long long)frame, (int)LastKeyFrame);
        if (frame < previous)
            return r.Fail(reader.number, "frame %lld comes before the frame above it (%lld)", (long long)frame,
                          (long long)previous);
        previous = frame;
        lines.push_back({reader.number, frame < 1 ? 1 : (int32_t)frame, fields[1]});
    }
    // Files of the aligners' shapes use the aligners' meanings (E is OH there).
    const bool handTiming =
        !std::all_of(lines.begin(), lines.end(), [](const Line& l) { return IsAlignerName(l.name); });
    for (const Line& l : lines) {
        int32_t pose = 0;
        if (!r.Shape(l.number, l.name, handTiming, pose)) return false;
        r.Add(l.frame, pose);
    }
    return true;
}

// Hands nlohmann-json the text one character at a time and remembers the
// furthest character it has taken, so a parse event knows its line.
struct TrackedChars {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* at;
    const char** furthest;

    reference operator*() const
    {
        if (at > *furthest) *furthest = at;
        return *at;
    }
    TrackedChars& operator++()
    {
        ++at;
        return *this;
    }
    TrackedChars operator++(int)
    {
        TrackedChars before = *this;
        ++at;
        return before;
    }
    bool operator==(const TrackedChars& other) const { return at == other.at; }
    bool operator!=(const TrackedChars& other) const { return at != other.at; }
};

// The line of the character at offset, from 1.
int32_t LineOf(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    return 1 + (int32_t)std::count(text.begin(), text.begin() + (std::ptrdiff_t)offset, '\n');
}

// One element of the "mouthCues" array as the parser met it. A later
// field of the same name replaces an earlier one, as in any JSON object.
struct CueFields {
    int32_t line;
    bool isObject;
    bool startIsNumber, endIsNumber, valueIsString;
    double start, end;
    std::string value;
};

// Takes the parser's events and keeps only the cues' own fields, so the
// reading is one pass over the text and a metadata tree or a nesting bomb
// costs no memory.
class CueCollector : public nlohmann::json::json_sax_t {
public:
    using json = nlohmann::json;

    std::vector<CueFields> cues;
    bool cuesFound = false;   // the root's (last) "mouthCues" is an array
    // The parser's complaint: its message, the byte it stopped at, and
    // whether it is a syntax error (else a number out of range and such).
    std::string error;
    size_t errorByte = 0;
    bool syntaxError = false;

    CueCollector(std::string_view text, int32_t firstLine) : text(text), furthest(text.data()), lineAt(firstLine) {}
    const char** Furthest() { return &furthest; }

    bool null() override { return Scalar(Other); }
    bool boolean(bool) override { return Scalar(Other); }
    bool number_integer(number_integer_t v) override { return Scalar(Number, (double)v); }
    bool number_unsigned(number_unsigned_t v) override { return Scalar(Number, (double)v); }
    bool number_float(number_float_t v, const string_t&) override { return Scalar(Number, v); }
    bool string(string_t& v) override { return Scalar(String, 0, &v); }
    bool binary(binary_t&) override { return Scalar(Other); }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& name) override
    {
        if (depth == 1) rootKeyIsCues = name == "mouthCues";
        if (depth == 3 && inCues) field = name == "start" ? Start : name == "end" ? End : name == "value" ? Value : None;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) override
    {
        error = e.what();
        errorByte = position;
        syntaxError = e.id >= 100 && e.id < 200;
        return false;
    }

private:
    enum Kind { Number, String, Other };
    enum Field { None, Start, End, Value };

    std::string_view text;
    const char* furthest;
    size_t lineCountedTo = 0;
    int32_t lineAt;
    int depth = 0;             // containers open around the current event
    bool rootKeyIsCues = false;
    bool inCues = false;       // the container open at depth 2 is the cues array
    Field field = None;

    // The line of the value the parser has just met. A number is only known
    // to end at the character after it, which may be the line's end.
    int32_t LineHere()
    {
        size_t offset = (size_t)(furthest - text.data());
        if (offset > 0 && offset < text.size() && text[offset] == '\n') offset--;
        if (offset > lineCountedTo) {
            lineAt += (int32_t)std::count(text.begin() + (std::ptrdiff_t)lineCountedTo,
                                          text.begin() + (std::ptrdiff_t)offset, '\n');
            lineCountedTo = offset;
        }
        return lineAt;
    }

    // Every value, before it is opened or taken: what it means where it is.
    void Met(bool isObject, bool isArray)
    {
        if (depth == 1 && rootKeyIsCues) {
            // Of two "mouthCues", the later is the one that counts.
            cues.clear();
            cuesFound = isArray;
        } else if (depth == 2 && inCues) {
            cues.push_back(CueFields{LineHere(), isObject, false, false, false, 0, 0, {}});
        }
    }
    bool Scalar(Kind kind, double number = 0, string_t* s = nullptr)
    {
        Met(false, false);
        if (depth == 3 && inCues && !cues.empty() && cues.back().isObject) {
            CueFields& cue = cues.back();
            if (field == Start) cue.startIsNumber = kind == Number, cue.start = number;
            if (field == End) cue.endIsNumber = kind == Number, cue.end = number;
            if (field == Value) {
                cue.valueIsString = kind == String;
                if (s) cue.value = std::move(*s);
            }
        }
        field = None;
        return true;
    }
    bool Open(bool isObject)
    {
        Met(isObject, !isObject);
        if (depth == 3 && inCues && !cues.empty() && cues.back().isObject) {
            CueFields& cue = cues.back();
            if (field == Start) cue.startIsNumber = false;
            if (field == End) cue.endIsNumber = false;
            if (field == Value) cue.valueIsString = false;
        }
        field = None;
        if (depth == 1) inCues = rootKeyIsCues && !isObject;
        depth++;
        return true;
    }
    bool Close()
    {
        depth--;
        if (depth == 1) inCues = false;
        return true;
    }
};

bool ReadJson(Reading& r, std::string_view whole, size_t skipped)
{
    const std::string_view text = whole.substr(skipped);
    const int32_t firstLine = 1 + (int32_t)std::count(whole.begin(), whole.begin() + (std::ptrdiff_t)skipped, '\n');
    CueCollector collector(text, firstLine);
    nlohmann::json::sax_parse(TrackedChars{text.data(), collector.Furthest()},
                              TrackedChars{text.data() + text.size(), collector.Furthest()}, &collector);
    if (!collector.error.empty()) {
        if (!collector.syntaxError) return r.Fail(0, "not valid JSON: %s", collector.error.c_str());
        // "[json.exception.parse_error.101] parse error at line 3, column 5: syntax error ..." : the part after the place.
        std::string detail = collector.error;
        const size_t column = detail.find("column");
        const size_t colon = column == std::string::npos ? std::string::npos : detail.find(": ", column);
        if (colon != std::string::npos) detail = detail.substr(colon + 2);
        const size_t offset = collector.errorByte > 0 ? collector.errorByte - 1 : 0;
        return r.Fail(LineOf(whole, skipped + offset), "not valid JSON: %s", detail.c_str());
    }
    if (!collector.cuesFound) return r.Fail(0, "no \"mouthCues\" array in it");
    const std::vector<CueFields>& cues = collector.cues;
    double previousStart = 0;
    for (size_t i = 0; i < cues.size(); i++) {
        const CueFields& cue = cues[i];
        const int32_t line = cue.line;
        const int n = (int)i + 1;
        if (!cue.isObject) return r.Fail(line, "cue %d is not an object", n);
        if (!cue.startIsNumber) return r.Fail(line, "cue %d needs a number \"start\"", n);
        if (!cue.endIsNumber) return r.Fail(line, "cue %d needs a number \"end\"", n);
        if (!cue.valueIsString) return r.Fail(line, "cue %d needs a mouth shape \"value\"", n);
        const double start = cue.start, end = cue.end;
        int32_t startFrame = start < 0 ? -1 : FrameOfSeconds(start, r.frameRate);
        int32_t endFrame = end < 0 ? -1 : FrameOfSeconds(end, r.frameRate);
        if ((i > 0 && start < previousStart) || end < start || startFrame < 0 || endFrame < 0) {
            // Only a fault needs the times as text.
            char startText[64], endText[64];
            snprintf(startText, sizeof startText, "%g", start);
            snprintf(endText, sizeof endText, "%g", end);
            if (i > 0 && start < previousStart)
                return r.Fail(line, "cue %d starts at %s, before the cue above it (%g)", n, startText, previousStart);
            if (end < start) return r.Fail(line, "cue %d ends at %s, before it starts (%s)", n, endText, startText);
            if (!r.Frame(line, startText, start, startFrame)) return false;
            r.Frame(line, endText, end, endFrame);
            return false;
        }
        int32_t pose = 0;
        if (!r.Shape(line, cue.value, false, pose)) return false;
        r.Add(startFrame, pose);
        // Silence after a cue: the mouth closes where the cue ends.
        const bool last = i + 1 == cues.size();
        if (last || (cues[i + 1].isObject && cues[i + 1].startIsNumber && end < cues[i + 1].start))
            r.Add(endFrame, RestPoseIndex);
        previousStart = start;
    }
    return true;
}

}  // namespace

// [SECTION] Reading and applying

static bool ParseText(Reading& r, std::string_view whole)
{
    Breakdown& out = *r.out;
    if (whole.find('\0') != std::string_view::npos)
        return r.Fail(0, "not a breakdown: it holds binary data, not text");
    // The first line that holds anything decides the format.
    LineReader reader(whole);
    std::string_view line;
    std::string_view fields[2];
    int count = 0;
    size_t lineStart = reader.at;
    while (reader.at < whole.size()) {
        lineStart = reader.at;
        reader.Next(line);
        if ((count = Fields(line, fields, 2)) > 0) break;
    }
    if (count == 0) return r.Fail(0, "the file is empty");
    double seconds = 0;
    if (Trim(line).front() == '{') {
        out.format = BreakdownJson;
        const size_t brace = whole.find('{', lineStart);
        if (!ReadJson(r, whole, brace)) return false;
    } else if (count == 1 && fields[0] == "MohoSwitch1") {
        out.format = BreakdownSwitchData;
        if (!ReadSwitchData(r, whole)) return false;
    } else if (count >= 2 && ParseDecimal(fields[0], seconds)) {
        out.format = BreakdownTsv;
        if (!ReadTsv(r, whole)) return false;
    } else {
        return r.Fail(reader.number,
                      "not a breakdown: expected an aligner's TSV (seconds, TAB, shape) or JSON, or a MohoSwitch1 file");
    }
    if (out.keys.empty()) return r.Fail(0, "no mouth shapes in it");
    return true;
}

bool ParseBreakdownText(const char* text, size_t size, const char* shownName, float frameRate,
                        const MouthShapeMap* map, Breakdown& out, char* why, size_t whySize)
{
    out.keys.clear();
    Reading r{shownName, frameRate, map, &out, why, whySize};
    // The keys, the cues and the JSON library all allocate as they go.
    try {
        return ParseText(r, std::string_view(text, size));
    } catch (const std::bad_alloc&) {
        return r.Fail(0, "not enough memory to read it");
    } catch (const std::exception& e) {
        return r.Fail(0, "%s", e.what());
    }
}

bool ReadBreakdown(const char* fileName, const char* shownName, float frameRate, const MouthShapeMap* map,
                   Breakdown& out, char* why, size_t whySize)
{
    out.keys.clear();
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    char reason[ReasonSize];
    if (!ReadWholeFile(fileName, data, size, reason, sizeof reason, BreakdownMaxBytes)) {
        SayWhy(why, whySize, "Can't read %s: %s", shownName, reason);
        return false;
    }
    return ParseBreakdownText((const char*)data.get(), size, shownName, frameRate, map, out, why, whySize);
}

void ApplyBreakdown(const Breakdown& breakdown, int track)
{
    if (breakdown.keys.empty() || track < 1 || track > 2) return;
    int32_t* frames = PhonemeTrack[track - 1];
    for (int32_t f = breakdown.keys.front().frame; f <= breakdown.keys.back().frame; f++) frames[f] = NoKey;
    for (const BreakdownKey& key : breakdown.keys) frames[key.frame] = key.pose;
    RebuildKeyLists();
}

bool ImportBreakdown(const char* fileName, const char* shownName, int track, const MouthShapeMap* map,
                     Breakdown& read, char* why, size_t whySize)
{
    if (!ReadBreakdown(fileName, shownName, FrameRate, map, read, why, whySize)) return false;
    ApplyBreakdown(read, track);
    return true;
}
