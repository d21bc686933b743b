// Lip-sync breakdowns: the mouth-shape timings that an automatic aligner or a
// hand-timing tool writes, turned into keys of a phoneme track.
//
// Three formats, told apart by their content: the aligners' TSV (one cue a
// line, "seconds<TAB>shape"), their JSON (an object whose "mouthCues" array
// holds {"start", "end", "value"} cues) and the switch data file of the
// hand-timing tools ("MohoSwitch1", then "FRAME SHAPE" lines). Shape names
// become pose indices through a fixed table, which the user's mouth-shape file
// may override entry by entry.
//
// Reading never touches the tracks: a breakdown is read whole, and only a
// breakdown without a fault is applied, so a bad file changes no key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum {
    MouthShapeNameSize = 32,
    MaxMouthShapeEntries = 64,
    BreakdownMaxBytes = 8 << 20,   // far beyond 9999 cues of any of the formats
};

// One line of the built-in table: a shape name and its pose (51: the rest pose).
struct MouthShape {
    const char* name;
    int32_t pose;
    const char* label;   // the pose's label as the README shows it
};

// The aligners' nine shapes, used for TSV, JSON and a switch data file whose
// names are all among A to H and X.
extern const MouthShape AlignerShapes[9];
// The hand-timing tools' ten shapes, for every other switch data file.
extern const MouthShape HandTimingShapes[10];

// Entries of the user's mouth-shape file. They win over both built-in sets;
// a name that neither set knows is an addition. A later line for the same
// name wins.
struct MouthShapeMap {
    int32_t count;
    char names[MaxMouthShapeEntries][MouthShapeNameSize];
    int32_t poses[MaxMouthShapeEntries];
};

// The pose of a shape name (case does not matter): the map's entry, else the
// built-in set's. Returns -1 for a name that neither knows. map may be null.
int32_t MouthShapePose(const MouthShapeMap* map, const char* name, bool handTiming);

// Reads mouth-shape text ("NAME  POSE" lines; POSE a pose label, 1 to 50 or
// "rest"; "#" starts a comment) into map, which starts empty. Returns false
// with "NAME line N: ..." in why at the first bad line; map is then empty.
bool ParseMouthShapeText(const char* text, size_t size, const char* shownName, MouthShapeMap& map, char* why,
                         size_t whySize);
// Sets the pose of a shape name (shorter than MouthShapeNameSize): replaces
// the entry of the same name, whatever its case, or adds one. Returns false
// when the map is full.
bool SetMouthShape(MouthShapeMap& map, std::string_view name, int32_t pose);
bool ReadMouthShapeFile(const char* fileName, MouthShapeMap& map, char* why, size_t whySize);

// Where the user's mouth-shape file lives: $XDG_CONFIG_HOME/tavrin/mouth_shapes.txt,
// else ~/.config/tavrin/mouth_shapes.txt. Empty without a home folder.
std::string UserMouthShapeFile();
// Reads the user's mouth-shape file into map when there is one (map empty
// otherwise). Returns false with the reason when the file exists but is bad.
bool LoadUserMouthShapes(MouthShapeMap& map, char* why, size_t whySize);

struct BreakdownKey {
    int32_t frame;   // 1..9999
    int32_t pose;    // 1..51
};

enum BreakdownFormat { BreakdownTsv, BreakdownJson, BreakdownSwitchData };

// A read breakdown: keys in increasing frame order, one per frame.
struct Breakdown {
    BreakdownFormat format;
    std::vector<BreakdownKey> keys;
};

// The frame of a time in seconds at frameRate, to the nearest frame; frame 0
// becomes 1, the first frame that carries a key. -1 past the last frame.
int32_t FrameOfSeconds(double seconds, float frameRate);

// Reads breakdown text. Times become frames at frameRate; switch data frames
// are taken as they are. Returns false with one reason naming shownName and
// the line at the first fault; out is then empty.
bool ParseBreakdownText(const char* text, size_t size, const char* shownName, float frameRate,
                        const MouthShapeMap* map, Breakdown& out, char* why, size_t whySize);
// The same for the file fileName (at most BreakdownMaxBytes), named shownName
// in the reasons.
bool ReadBreakdown(const char* fileName, const char* shownName, float frameRate, const MouthShapeMap* map,
                   Breakdown& out, char* why, size_t whySize);

// Puts the keys on track (1 or 2): every key of the track from the first to
// the last frame of the breakdown is replaced, the keys outside stay. Ends
// with RebuildKeyLists. Does nothing for a breakdown without keys.
void ApplyBreakdown(const Breakdown& breakdown, int track);

// Reads the breakdown at FrameRate and, only when it has no fault, applies it
// to track. Returns false with the reason otherwise; no key has changed then.
bool ImportBreakdown(const char* fileName, const char* shownName, int track, const MouthShapeMap* map,
                     Breakdown& read, char* why, size_t whySize);
