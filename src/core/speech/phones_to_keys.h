// From recognized phones to the keys of a phoneme track and to the mouth
// shapes of the aligners' breakdown files.
//
// Every phone has a phoneme pose (the table of phones.h, by the poses'
// labels), which the user's mouth-shape file may change: a phone is named
// there between slashes, "/AA/  BIG AH", so that phone B and the aligners'
// shape B stay apart. A key sits on the frame where its phone begins, so the
// mouth has its shape as the sound starts. Where phones crowd onto one frame
// the one that shows most wins (a lip closure above all, so the mouth closes
// on every P, B and M); a pause long enough to see rests the mouth, and holds
// it at rest until the next word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/formats/breakdown.h"
#include "core/speech/recognizer.h"

// A pause shorter than this keeps the mouth as it is.
enum { RestPauseMs = 150 };

// The pose of a phone: the map's "/NAME/" entry, else the built-in table's;
// RestPoseIndex for a pause, -1 for a phone without a key of its own.
int32_t PhonePose(const MouthShapeMap* map, int phone);

// One mouth shape in time: where a kept phone begins.
struct LipsyncCue {
    int32_t ms;
    int32_t phone;     // PhoneSilence for the rest
    int32_t pose;      // 1..51
    char shape;        // the aligners' 'A'..'H', 'X'
};

struct LipsyncKeys {
    std::vector<LipsyncCue> cues;    // one a kept phone, in time order
    Breakdown keys;                  // frames 1..lastFrame, one key a frame
    int32_t lastFrame;               // the sound's last frame at the rate
};

// Places the keys of phones (covering a sound of lengthMs) at frameRate.
// The keys run from frame 1 to the sound's last frame, which rests the mouth.
void PlaceLipsyncKeys(const std::vector<PhoneSegment>& phones, int32_t lengthMs, float frameRate,
                      const MouthShapeMap* map, LipsyncKeys& out);

// The cues in the aligners' TSV ("0.27<TAB>B", a shape where it changes)
// and JSON ({"mouthCues": [{"start", "end", "value"}]}); both read back by
// the breakdown reader.
std::string LipsyncTsv(const LipsyncKeys& keys);
std::string LipsyncJson(const LipsyncKeys& keys, int32_t lengthMs, const char* soundName);

// Puts the keys on track (1 or 2): every key of its frames 1 to lastFrame is
// replaced. Ends with RebuildKeyLists.
void ApplyLipsyncKeys(const LipsyncKeys& keys, int track);
