// Any text through the scene reader, then the key-list rebuild and frame
// evaluation on a small model whose poses all differ, so that every key and
// channel value the reader accepts is used.
#include <cstring>

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "fuzz_support.h"
#include "core/mesh/mesh_store.h"
#include "core/time/transport.h"
#include "core/scene/scene_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    AllocateMeshStore(16, 4);
    vertexCount = 16;
    for (int s = 0; s < PoseSlotCount; s++)
        for (int i = 0; i < vertexCount; i++)
            PoseSlot(s)[i] = {(float)(s == 51 ? 0 : s), (float)i, (float)(s * i % 7)};
    for (int i = 0; i < vertexCount; i++) neutral[i] = PoseSlot(51)[i];
    groupAnimated[0] = 1;
    SetDefaultGroupNames();
    ClearPhonemes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input starts from the same state: the reader merges into it.
    ClearPhonemes();
    for (auto& c : PerformanceChannels) c.enabled = 0;
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 30;   // keeps the write-back short unless the input sets a range
    FrameRange.currentFrame = 1;

    static Scene* scene = new Scene;
    SceneFromProgram(*scene);
    ReadSceneText((const char*)data, size, *scene);
    SceneIntoProgram(*scene);
    RebuildKeyLists();
    for (int f : {FrameRange.startFrame, FrameRange.endFrame, 1, 5000, 9999}) {
        if (f < 0 || f > 10001) continue;   // the range is stored as read
        EvaluateFrame(f);
    }
    // What the reader accepted writes out again.
    SceneForWriting(*scene);
    const std::string text = FormatScene(*scene);
    if (text.empty()) abort();
    return 0;
}
