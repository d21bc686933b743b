// Any bytes as a base model, through the LWOB reader into the mesh store and
// out as a whole glTF file in memory. The input's last bytes also move some
// poses (every point or a few, now and then to a point that is not a number),
// key them on both tracks and a channel, and pick the range and the
// interpolation, so dense and sparse targets and the animation are all
// written. The writer either refuses with a reason or gives a file whose
// JSON is valid (names in UTF-8 included) and which the glTF library reads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/formats/gltf_export.h"
#include "core/formats/gltf_library.h"
#include "core/formats/model_commands.h"
#include "fuzz_support.h"
#include "core/mesh/mesh_store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSetUp();
    AllocateMeshStore(1000, 1000);
    ClearPhonemes();
    return 0;
}

static uint32_t Word(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file("lwob");
    char why[ReasonSize];
    vertexCount = 0;   // every input is a new base model
    if (LoadModel(file.Fill(data, size), nullptr, why, sizeof why) != ModelBaseLoaded) return 0;

    // Byte k from the end, over the last 16 (an LWOB file is at least 12 long).
    const size_t tail = std::min<size_t>(size, 16);
    const auto pick = [&](int k) { return (int)data[size - 1 - (size_t)k % tail]; };
    const int moved[] = {1, 2, 3, 4, 33, 34, 40, 45};
    for (int i = 0; i < 8; i++) {
        const int p = moved[i];
        Vec3f* pose = PoseSlot(p);
        std::copy(neutral.begin(), neutral.begin() + vertexCount, pose);
        const int stride = 1 + pick(i) % 9;   // 1: every point moves
        const float by = (float)(pick(i + 1) - 128) / 64.0f;
        for (int32_t v = 0; v < vertexCount; v += stride) pose[v].y += by;
        if (pick(i) == 255 && pick(i + 2) == 255) pose[vertexCount / 2].x = NAN;
    }
    PosesChanged(AllPoses);

    ClearPhonemes();
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 1 + pick(3) % 24;
    FrameRange.currentFrame = 1;
    PhonemeTrack[0][1] = 33;
    PhonemeTrack[0][1 + pick(4) % 12] = 34 + pick(5) % 12;
    PhonemeTrack[1][1 + pick(6) % 12] = pick(7) % 2 ? 40 : RestPoseIndex;
    PerformanceChannel& channel = PerformanceChannels[0];
    channel.enabled = pick(8) % 2;
    GroupPoses(1, channel.links);
    for (int f = 0; f < 26; f++) {
        channel.x[f] = (float)(pick(f) - 128) / 100.0f;
        channel.y[f] = (float)(pick(f + 9) - 128) / 100.0f;
    }
    RebuildKeyLists();

    std::vector<uint8_t> glb;
    GltfFigures figures;
    const GltfInterpolation interpolation = pick(9) % 2 ? GltfStep : GltfLinear;
    if (!GltfAnimationBytes("fuzz.glb", interpolation, glb, &figures, why, sizeof why)) {
        if (!why[0]) abort();   // a refusal always says why
        return 0;
    }
    // The container: magic, version 2, its whole length, a JSON chunk first.
    if (glb.size() < 20 || memcmp(glb.data(), "glTF", 4) != 0 || Word(&glb[4]) != 2 || Word(&glb[8]) != glb.size() ||
        figures.bytes != glb.size())
        abort();
    const size_t jsonLength = Word(&glb[12]);
    if (memcmp(&glb[16], "JSON", 4) != 0 || 20 + jsonLength > glb.size()) abort();
    if (!nlohmann::json::accept(glb.begin() + 20, glb.begin() + 20 + (std::ptrdiff_t)jsonLength)) abort();
    tinygltf::Model model;
    tinygltf::TinyGLTF gltf;
    std::string error, warning;
    if (!gltf.LoadBinaryFromMemory(&model, &error, &warning, glb.data(), (unsigned)glb.size())) abort();
    if (model.meshes.size() != 1 || model.materials.size() != (size_t)figures.primitives) abort();
    return 0;
}
