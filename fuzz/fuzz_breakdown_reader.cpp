// Any text through the breakdown reader (the format found from the content)
// and through the mouth-shape file reader, the second used as the map of the
// first. What the reader accepts is put on a track, so every key it gives
// must be a frame 1..9999 and a pose 1..51 in increasing frame order.
#include <cstdlib>
#include <cstring>

#include "core/anim/phoneme_tracks.h"
#include "core/base/reasons.h"
#include "core/formats/breakdown.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    ClearPhonemes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MouthShapeMap* map = new MouthShapeMap;
    char why[ReasonSize];
    ParseMouthShapeText((const char*)data, size, "map", *map, why, sizeof why);
    Breakdown read;
    const float rate = size > 0 && data[0] % 3 == 0 ? 24.0f : 30.0f;
    if (!ParseBreakdownText((const char*)data, size, "cues", rate, map->count ? map : nullptr, read, why, sizeof why)) {
        if (!why[0] || !read.keys.empty()) abort();
        return 0;
    }
    int32_t previous = 0;
    for (const BreakdownKey& k : read.keys) {
        if (k.frame <= previous || k.frame > LastKeyFrame || k.pose < 1 || k.pose > 51) abort();
        previous = k.frame;
    }
    ClearPhonemes();
    ApplyBreakdown(read, 1 + (int)(size % 2));
    return 0;
}
