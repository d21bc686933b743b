/*
 * Turns a recognizer's timed phones into phoneme-track keys and into the aligners' cue files.
 * PlaceLipsyncKeys finds each phone's pose through PhonePose, drops short inner pauses, folds a
 * pose-less phone into the vowel after it, keeps one candidate a frame by Rank, drops repeated
 * poses, and puts rest keys at frame 1 and the last frame. Its cues feed LipsyncTsv and
 * LipsyncJson, which both merge neighbouring equal shapes, and ApplyLipsyncKeys writes its keys
 * onto a phoneme track.
 */
#include "core/speech/phones_to_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/mesh/mesh_store.h"
#include "core/speech/phones.h"

int32_t PhonePose(const MouthShapeMap* map, int phone)
{
    if (phone < 0 || phone >= PhoneCount) return -1;
    char name[MouthShapeNameSize];
    snprintf(name, sizeof name, "/%s/", PhoneNames[phone]);
    const int32_t mapped = MouthShapePose(map, name, false);
    // Only a positive result counts as the map's own entry; otherwise the built-in label is
    // searched among the phoneme poses.
    if (mapped > 0) return mapped;
    const char* label = PhonePoseLabels[phone];
    if (!strcmp(label, "rest")) return RestPoseIndex;
    // HH's label is empty, so the label[0] test lets it match no pose and the function returns -1.
    for (int pose = FirstPhonemePose; pose <= LastPose; pose++)
        if (label[0] && !strcmp(PoseLabel(pose), label)) return pose;
    return -1;
}

namespace {

// Which of two phones on one frame keeps its key.
int Rank(int phone)
{
    // The higher rank takes a shared frame: a lip closure beats a pause, which beats shape 'G',
    // then vowels, then every other phone.
    if (IsLipClosure(phone)) return 5;
    if (phone == PhoneSilence) return 4;
    if (AlignerShapeOfPhone(phone) == 'G') return 3;
    if (IsVowel(phone)) return 2;
    return 1;
}

struct Candidate {
    int32_t ms, endMs, phone, pose, frame;
};

int32_t FrameOfMs(int32_t ms, float rate)
{
    // A negative frame from FrameOfSeconds is taken as LastKeyFrame, the highest value lastFrame
    // can reach.
    const int32_t frame = FrameOfSeconds(ms / 1000.0, rate);
    return frame < 0 ? LastKeyFrame : frame;
}

}  // namespace

void PlaceLipsyncKeys(const std::vector<PhoneSegment>& phones, int32_t lengthMs, float frameRate,
                      const MouthShapeMap* map, LipsyncKeys& out)
{
    out.cues.clear();
    out.keys.keys.clear();
    out.keys.format = BreakdownTsv;
    // Example: 2500 ms at 24 fps gives floor(60) - 1 = 59; the clamp keeps the result between 1
    // and LastKeyFrame.
    out.lastFrame = std::clamp((int32_t)std::floor(lengthMs * (double)frameRate / 1000.0) - 1, 1, (int32_t)LastKeyFrame);

    // The phones that take a key, each from where it begins.
    std::vector<Candidate> kept;
    for (size_t i = 0; i < phones.size(); i++) {
        const PhoneSegment& p = phones[i];
        const bool edge = i == 0 || i + 1 == phones.size();
        // Only inner pauses under RestPauseMs are dropped; a pause that opens or closes the sound
        // is kept at any length.
        if (p.phone == PhoneSilence && !edge && p.endMs - p.startMs < RestPauseMs) {
            continue;
        }
        int32_t pose = PhonePose(map, p.phone);
        int32_t start = p.startMs;
        if (pose < 0) {
            // A phone without a pose of its own (HH) takes the shape of the
            // vowel after it, from its own start.
            if (i + 1 < phones.size() && IsVowel(phones[i + 1].phone) && PhonePose(map, phones[i + 1].phone) > 0) {
                const int32_t next = PhonePose(map, phones[i + 1].phone);
                // The candidate carries the vowel's phone, pose and end, so ranking and the cue
                // treat it as the vowel.
                kept.push_back({start, phones[i + 1].endMs, phones[i + 1].phone, next, FrameOfMs(start, frameRate)});
                // Consumes the vowel so it gets no second key.
                i++;
            }
            // A pose-less phone with no posed vowel after it gets no key.
            continue;
        }
        kept.push_back({start, p.endMs, p.phone, pose, FrameOfMs(start, frameRate)});
    }
    // One key a frame: of the phones that begin on one frame the one that
    // shows most, and of equals the longest.
    std::vector<Candidate> placed;
    for (const Candidate& c : kept) {
        // kept is in time order, so phones sharing a frame are adjacent and only the last placed
        // one needs comparing. Example: P and AA both starting on frame 10: P ranks 5 against 2
        // and takes the frame.
        if (!placed.empty() && placed.back().frame == c.frame) {
            Candidate& there = placed.back();
            const int a = Rank(there.phone), b = Rank(c.phone);
            if (b > a || (b == a && c.endMs - c.ms > there.endMs - there.ms)) {
                const int32_t frame = there.frame;
                there = c;
                there.frame = frame;
            }
            continue;
        }
        placed.push_back(c);
    }
    // A pose repeated on the next key is no key at all.
    std::vector<Candidate> keys;
    // Dropping a repeat also drops its cue, so the cues list only pose changes.
    for (const Candidate& c : placed)
        if (keys.empty() || keys.back().pose != c.pose) keys.push_back(c);

    for (const Candidate& c : keys) {
        out.cues.push_back({c.ms, c.phone, c.pose, AlignerShapeOfPhone(c.phone)});
        // A cue is kept even when its frame lies past lastFrame; only the keys are limited to the
        // track.
        if (c.frame > out.lastFrame) continue;
        out.keys.keys.push_back({c.frame, c.pose});
        // A long rest is held until just before the next phone, so the
        // mouth does not drift open through the whole pause.
        if (c.phone == PhoneSilence && c.endMs < lengthMs) {
            // Example: a rest keyed on frame 10 whose pause ends on frame 20 is keyed again on
            // frame 18; the hold is skipped when it would sit on or next to the rest's own key, or
            // past lastFrame.
            const int32_t hold = FrameOfMs(c.endMs, frameRate) - 2;
            if (hold > c.frame + 1 && hold <= out.lastFrame) out.keys.keys.push_back({hold, c.pose});
        }
    }
    std::vector<BreakdownKey>& k = out.keys.keys;
    // The track always opens at rest on frame 1; after this insert k is never empty, so k.back()
    // below is valid.
    if (k.empty() || k.front().frame != 1) k.insert(k.begin(), {1, RestPoseIndex});
    if (k.back().frame < out.lastFrame) k.push_back({out.lastFrame, RestPoseIndex});
}

std::string LipsyncTsv(const LipsyncKeys& keys)
{
    std::string text;
    char line[64];
    char last = 0;
    for (const LipsyncCue& c : keys.cues) {
        // last starts at 0, so the first cue is always written and later ones only where the shape
        // changes; a cue at 270 ms with shape B gives "0.27\tB".
        if (c.shape == last) continue;
        snprintf(line, sizeof line, "%.2f\t%c\n", c.ms / 1000.0, c.shape);
        text += line;
        last = c.shape;
    }
    return text;
}

static void JsonString(std::string& out, const char* s)
{
    out += '"';
    // Bytes are read unsigned so UTF-8 bytes of 0x80 and above are copied as they are instead of
    // being escaped as control characters.
    for (const unsigned char* p = (const unsigned char*)s; *p; p++) {
        if (*p == '"' || *p == '\\') {
            out += '\\';
            out += (char)*p;
        } else if (*p < 0x20) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", *p);
            out += escape;
        } else {
            out += (char)*p;
        }
    }
    out += '"';
}

std::string LipsyncJson(const LipsyncKeys& keys, int32_t lengthMs, const char* soundName)
{
    std::vector<LipsyncCue> cues;
    // Neighbouring cues with one shape merge into the first, whose start is kept.
    for (const LipsyncCue& c : keys.cues)
        if (cues.empty() || cues.back().shape != c.shape) cues.push_back(c);
    std::string text = "{\n  \"metadata\": {\n    \"soundFile\": ";
    JsonString(text, soundName);
    char buffer[128];
    snprintf(buffer, sizeof buffer, ",\n    \"duration\": %.2f\n  },\n  \"mouthCues\": [\n", lengthMs / 1000.0);
    text += buffer;
    for (size_t i = 0; i < cues.size(); i++) {
        // Each cue ends where the next begins, and the last at lengthMs.
        const int32_t end = i + 1 < cues.size() ? cues[i + 1].ms : lengthMs;
        snprintf(buffer, sizeof buffer, "    { \"start\": %.2f, \"end\": %.2f, \"value\": \"%c\" }%s\n",
                 cues[i].ms / 1000.0, end / 1000.0, cues[i].shape, i + 1 < cues.size() ? "," : "");
        text += buffer;
    }
    text += "  ]\n}\n";
    return text;
}

void ApplyLipsyncKeys(const LipsyncKeys& keys, int track)
{
    // Tracks 1 and 2 are PhonemeTrack[0] and [1]; any other number changes nothing.
    if (track < 1 || track > 2) return;
    int32_t* frames = PhonemeTrack[track - 1];
    // Frames 1 to lastFrame are cleared first so no old key survives between the new ones; frames
    // after lastFrame keep theirs.
    for (int32_t f = 1; f <= keys.lastFrame; f++) frames[f] = NoKey;
    for (const BreakdownKey& key : keys.keys.keys) frames[key.frame] = key.pose;
    RebuildKeyLists();
}
