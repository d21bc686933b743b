// Sequence export of 1,000 frames of a 10,000-point head, beside writing the
// same bytes with one plain write per file (no template read, no evaluation,
// no temporary file and rename).
#include <benchmark/benchmark.h>

#include "program_main.h"
#include "bench_folder.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/reasons.h"
#include "core/formats/model_commands.h"
#include "core/formats/sequence_export.h"
#include "core/formats/lwob_writer.h"
#include "core/mesh/mesh_store.h"
#include "core/time/transport.h"

namespace {

const int Side = 100;   // 100 x 100 = 10,000 points
const int Frames = 1000;
std::string folder;

void SetUpHead()
{
    // Only the first call builds the head, since the folder stays set afterwards, so each
    // benchmark that calls this shares one loaded model, one set of poses and one set of keys.
    if (!folder.empty()) return;
    folder = BenchFolder();
    PolygonMesh m;
    m.polygonStart.push_back(0);
    for (int y = 0; y < Side; y++)
        for (int x = 0; x < Side; x++) m.points.push_back(Vec3f{x * 0.01f, y * 0.01f, 0});
    for (int y = 0; y + 1 < Side; y++)
        for (int x = 0; x + 1 < Side; x++) {
            // Every index is below 10,000, so the uint16_t casts of a, a + 1, a + Side + 1 and a +
            // Side all keep their value.
            const uint16_t a = (uint16_t)(y * Side + x);
            for (uint16_t i : {a, (uint16_t)(a + 1), (uint16_t)(a + Side + 1), (uint16_t)(a + Side)})
                m.polygonIndices.push_back(i);
            m.polygonStart.push_back((int32_t)m.polygonIndices.size());
            // Columns up to x = 50 get surface 1 and the rest surface 2; for example, x = 51 gives
            // 1 + 1 = 2.
            m.polygonSurface.push_back(1 + (x > Side / 2));
        }
    m.surfaces = {{"Skin", 200, 150, 120}, {"Lips", 190, 90, 90}};
    const std::vector<uint8_t> bytes = FormatLwobObject(m);
    const std::string model = folder + "/head.lwo";
    std::ofstream(model, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
    char why[ReasonSize];
    // The pose loop below reads vertexCount and neutral, so it must come after this load; a
    // non-empty reason counts as a failure even when the result is ModelBaseLoaded.
    if (LoadModel(model.c_str(), (folder + "/cache").c_str(), why, sizeof why) != ModelBaseLoaded || why[0]) {
        fprintf(stderr, "can't load %s: %s\n", model.c_str(), why);
        exit(1);
    }
    for (int p = 1; p <= 50; p++)
        for (int i = 0; i < vertexCount; i++) PoseSlot(p)[i] = Vec3f{neutral[i].x, neutral[i].y, 0.01f * p};
    // Track 0 gets a key every 9 frames: frame 1 gets pose 34 and frame 10 gets pose 43.
    for (int f = 1; f <= Frames; f += 9) PhonemeTrack[0][f] = 33 + f % 18;
    PerformanceChannels[0].enabled = 1;
    GroupPoses(1, PerformanceChannels[0].links);
    for (int f = 1; f <= Frames; f++) PerformanceChannels[0].x[f] = 0.5f;
    FrameRange = FrameRangeState{1, 1, Frames};
    RebuildKeyLists();
    mkdir((folder + "/seq").c_str(), 0700);
    mkdir((folder + "/plain").c_str(), 0700);
}

void BM_SaveModelSequence(benchmark::State& state)
{
    SetUpHead();
    const std::string out = folder + "/seq/talk.lwo";
    char why[ReasonSize];
    // The result is only kept from being optimised away; the reason in why is never checked.
    for (auto _ : state) benchmark::DoNotOptimize(SaveModelSequence(out.c_str(), why, sizeof why));
    state.SetItemsProcessed(state.iterations() * Frames);
}
BENCHMARK(BM_SaveModelSequence)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneWritePerFile(benchmark::State& state)
{
    SetUpHead();
    std::ifstream in(templatePath, std::ios::binary);
    // The template is read once, outside the timed loop, so each file costs only its open and
    // write.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    char name[4200];
    for (auto _ : state)
        for (int f = 1; f <= Frames; f++) {
            snprintf(name, sizeof name, "%s/plain/talk.%04d.lwo", folder.c_str(), f);
            WritePlain(name, bytes.data(), bytes.size());
        }
    state.SetItemsProcessed(state.iterations() * Frames);
    state.counters["bytes_per_file"] = (double)bytes.size();
}
BENCHMARK(BM_OneWritePerFile)->Unit(benchmark::kMillisecond)->Iterations(3);


}  // namespace

TAVRIN_BENCHMARK_MAIN()
