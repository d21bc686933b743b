// glTF export of 300 frames of the bench head (65,535 points, 50 poses, both
// tracks and eight channels), beside writing the same bytes to the same file
// with one plain write: the cost of building the file over moving its bytes.
// The counters give the file's size beside the LWOB sequence of the same
// frames.
#include <benchmark/benchmark.h>

#include "program_main.h"
#include "bench_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/base/reasons.h"
#include "bench_head.h"
#include "core/formats/gltf_export.h"
#include "core/formats/lwob_writer.h"
#include "core/mesh/polygon_mesh.h"

namespace {

const int Frames = 300;
std::string folder;

void SetUp()
{
    if (!folder.empty()) return;
    folder = BenchFolder();
    MakeBenchHead();
    KeyBenchAnimation(Frames);
}

// The size of one frame as an LWOB file of the same head.
size_t LwobFrameBytes()
{
    PolygonMesh m;
    m.points.assign(neutral.begin(), neutral.begin() + vertexCount);
    m.polygonStart.push_back(0);
    for (int32_t f = 0; f < faceCount; f++) {
        for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) m.polygonIndices.push_back((uint16_t)faceIndices[k]);
        m.polygonStart.push_back((int32_t)m.polygonIndices.size());
        m.polygonSurface.push_back((int16_t)(faceSurface[f] + 1));
    }
    m.surfaces = {{"Skin", 200, 150, 120}, {"Lips", 190, 90, 90}};
    return FormatLwobObject(m).size();
}

void BM_SaveGltfAnimation(benchmark::State& state)
{
    SetUp();
    const std::string out = folder + "/talk.glb";
    char why[ReasonSize];
    GltfFigures figures{};
    for (auto _ : state)
        if (!SaveGltfAnimation(out.c_str(), GltfLinear, &figures, why, sizeof why)) state.SkipWithError(why);
    state.SetBytesProcessed(state.iterations() * (int64_t)figures.bytes);
    const double lwob = (double)LwobFrameBytes() * Frames;
    state.counters["glb_MB"] = (double)figures.bytes / 1e6;
    state.counters["lwob_sequence_MB"] = lwob / 1e6;
    state.counters["lwob_over_glb"] = lwob / (double)figures.bytes;
    state.counters["sparse_targets"] = figures.sparseTargets;
}
BENCHMARK(BM_SaveGltfAnimation)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteSameBytesRaw(benchmark::State& state)
{
    SetUp();
    const std::string out = folder + "/talk.glb";
    char why[ReasonSize];
    if (!SaveGltfAnimation(out.c_str(), GltfLinear, nullptr, why, sizeof why)) state.SkipWithError(why);
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string plain = folder + "/plain.glb";
    for (auto _ : state) {
        WritePlain(plain, bytes.data(), bytes.size());
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)bytes.size());
}
BENCHMARK(BM_WriteSameBytesRaw)->Unit(benchmark::kMillisecond)->MinTime(2.0);


}  // namespace

TAVRIN_BENCHMARK_MAIN()
