/*
 * Tells which of four parts (phoneme keys, enabled channels, the neutral, poses 1..50) changed
 * since last saved, by comparing fingerprints. Each Mark function stores a part's current
 * fingerprint and flags it marked. UnsavedChanges recomputes only the marked parts and sets a bit
 * for each that differs. DescribeUnsavedChanges turns those bits into words.
 */
#include "core/scene/saved_work.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/mesh/mesh_store.h"

namespace {

// The fingerprints of the parts as last saved; a part never marked counts as
// unchanged.
struct SavedFingerprints {
    uint64_t keys, channels, head, poses;
    bool keysMarked, channelsMarked, headMarked, posesMarked;
};
// Zero-initialised as a static, so every part starts unmarked and reports no change until its Mark
// call.
SavedFingerprints saved;

// A 64-bit fingerprint, eight bytes a step: a head of 65,535 points and 50
// poses (40 MB) takes a few milliseconds.
struct Fingerprint {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    void Mix(uint64_t v)
    {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
    }
    void Bytes(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            uint64_t v;
            memcpy(&v, p + i, 8);
            Mix(v);
        }
        uint64_t tail = 0;
        // Takes the 0 to 7 bytes after the last whole word (size 12: bytes 8..11). Mixing in the
        // size keeps runs of different lengths apart.
        memcpy(&tail, p + i, size - i);
        Mix(tail ^ size);
    }
};

uint64_t KeysFingerprint()
{
    Fingerprint f;
    // Frames 1..LastKeyFrame of both tracks; frame 0 is not fingerprinted.
    for (int t = 0; t < 2; t++) f.Bytes(&PhonemeTrack[t][1], sizeof(int32_t) * LastKeyFrame);
    return f.h;
}

uint64_t ChannelsFingerprint()
{
    Fingerprint f;
    for (const PerformanceChannel& ch : PerformanceChannels) {
        // The enabled flag is mixed for every channel, so switching one on or off counts even when
        // no sample changed. A disabled channel's samples are ignored.
        f.Mix((uint64_t)ch.enabled);
        if (!ch.enabled) continue;
        f.Bytes(ch.x, sizeof ch.x);
        f.Bytes(ch.y, sizeof ch.y);
        f.Bytes(ch.links, sizeof ch.links);
    }
    return f.h;
}

uint64_t HeadFingerprint()
{
    Fingerprint f;
    // Mixing the count first separates models of different sizes even when the array guard skips
    // the points.
    f.Mix((uint64_t)vertexCount);
    if (vertexCount > 0 && neutral.size() >= (size_t)vertexCount)
        f.Bytes(neutral.data(), sizeof(Vec3f) * (size_t)vertexCount);
    return f.h;
}

uint64_t PosesFingerprint()
{
    Fingerprint f;
    f.Mix((uint64_t)vertexCount);
    if (vertexCount > 0 && poseBank.size() >= (size_t)vertexCount * PoseSlotCount)
        f.Bytes(PoseSlot(1), sizeof(Vec3f) * (size_t)vertexCount * (PoseSlotCount - 2));
    return f.h;
}

}  // namespace

void MarkSceneSaved()
{
    saved.keys = KeysFingerprint();
    saved.channels = ChannelsFingerprint();
    saved.keysMarked = saved.channelsMarked = true;
}

void MarkHeadSaved()
{
    saved.head = HeadFingerprint();
    saved.headMarked = true;
}

void MarkPosesSaved()
{
    saved.poses = PosesFingerprint();
    saved.posesMarked = true;
}

int UnsavedChanges()
{
    int parts = 0;
    if (saved.keysMarked && KeysFingerprint() != saved.keys) parts |= UnsavedKeys;
    if (saved.channelsMarked && ChannelsFingerprint() != saved.channels) parts |= UnsavedChannels;
    if (saved.headMarked && HeadFingerprint() != saved.head) parts |= UnsavedHead;
    if (saved.posesMarked && PosesFingerprint() != saved.poses) parts |= UnsavedPoses;
    return parts;
}

void DescribeUnsavedChanges(int parts, char* text, size_t size)
{
    static const struct { int part; const char* words; } names[] = {
        {UnsavedKeys, "keys"}, {UnsavedChannels, "channels"}, {UnsavedHead, "sculpting"}, {UnsavedPoses, "poses"}};
    std::string list;
    for (const auto& n : names)
        if (parts & n.part) list += (list.empty() ? "" : ", ") + std::string(n.words);
    snprintf(text, size, "%s", list.c_str());
}
