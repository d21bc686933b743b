#include "core/anim/phoneme_tracks.h"

#include "core/anim/evaluate.h"
#include "core/mesh/mesh_store.h"
#include "core/base/frames.h"

// Program: the tracks from start-up on; a scene read replaces them.
int32_t PhonemeTrack[2][TrackFrameCount];
PhonemeKeyList PhonemeKeys[2];
int32_t ActiveTrack = 1;

void ResetPhonemeTracks()
{
    ClearPhonemes();
    PhonemeKeys[0].count = PhonemeKeys[1].count = 0;
    ActiveTrack = 1;
}

static void RebuildKeyList(const int32_t* track, PhonemeKeyList& list)
{
    // Keys go in from position 1, so the sentinel needs no shifting.
    int32_t n = 1;
    for (int f = 1; f <= LastKeyFrame; f++) {
        if (track[f] < 0) continue;
        list.keys[n].frame = f;
        list.keys[n].pose = track[f];
        n++;
    }
    const int32_t first = n > 1 ? list.keys[1].pose : RestPoseIndex;
    const int32_t last = n > 1 ? list.keys[n - 1].pose : RestPoseIndex;
    list.keys[0] = PhonemeKey{0, first};
    list.keys[n] = PhonemeKey{LastKeyFrame, last};
    list.count = n + 1;
}

void RebuildKeyListsOnly()
{
    RebuildKeyList(PhonemeTrack[0], PhonemeKeys[0]);
    RebuildKeyList(PhonemeTrack[1], PhonemeKeys[1]);
}

void RebuildKeyLists()
{
    RebuildKeyListsOnly();
    EvaluateFrame(FrameRange.currentFrame);
}

void ClearPhonemes()
{
    for (int t = 0; t < 2; t++) {
        for (int f = 0; f <= LastKeyFrame; f++)
            PhonemeTrack[t][f] = NoKey;
        PhonemeTrack[t][0] = RestPoseIndex;
        PhonemeTrack[t][TrackFrameCount - 1] = RestPoseIndex;
    }
}

int TrackHasKeys(int track)
{
    if (track < 1 || track > 2) return 0;
    for (int f = 1; f <= LastKeyFrame; f++)
        if (PhonemeTrack[track - 1][f] >= 0) return 1;
    return 0;
}

// The tracks start cleared, whether or not a window ever runs start-up.
static const int tracksCleared = (ClearPhonemes(), 1);
