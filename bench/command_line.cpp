// The command line as a user runs it, whole process and all: `tavrin export`
// of 100 frames (--out and --gltf) and `tavrin info` on a 65,280-point head
// with 50 poses that each move the mouth, each beside the floor under it: a
// plain program that reads the same input files and writes the same bytes in
// as many files (bench_plain_io), and `cat FILE > /dev/null` for info. At the
// end the ratios of the medians are printed; the aim is 2x or less.
#include <benchmark/benchmark.h>

#include "program_main.h"
#include "bench_folder.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "anim/channels.h"
#include "anim/phoneme_tracks.h"
#include "base/frames.h"
#include "base/status.h"
#include "bench_head.h"
#include "formats/lwob_writer.h"
#include "mesh/polygon_mesh.h"
#include "run_tavrin.h"
#include "scene/scene_file.h"

namespace {

const int Rings = 255, PerRing = 256;   // 65,280 points
const int Frames = 100;
std::string folder;
std::vector<std::string> inputs;   // the model, the 50 pose files, the scene
size_t modelBytes = 0, gltfBytes = 0;

// The head as an ellipsoid of quads with two surfaces; pose p moves the lower
// front (the mouth and jaw, about a quarter of the points), each pose its own
// way.
PolygonMesh HeadMesh(int pose)
{
    PolygonMesh m;
    for (int r = 0; r < Rings; r++) {
        const double lat = M_PI * (r + 0.5) / Rings;
        for (int k = 0; k < PerRing; k++) {
            const double lon = 2 * M_PI * k / PerRing;
            Vec3f q{(float)(90 * sin(lat) * cos(lon)), (float)(120 * cos(lat)), (float)(100 * sin(lat) * sin(lon))};
            if (pose > 0 && q.y < -10 && q.z > 0) {
                const float w = (-q.y - 10) / 110 * q.z / 100;
                q.y -= w * 0.5f * (float)(1 + pose % 7);
                q.x *= 1 + w * 0.02f * (float)(pose % 5 - 2);
                q.z += w * 0.1f * (float)pose;
            }
            m.points.push_back(q);
        }
    }
    m.polygonStart.push_back(0);
    for (int r = 0; r + 1 < Rings; r++)
        for (int k = 0; k < PerRing; k++) {
            const int k1 = (k + 1) % PerRing;
            for (int i : {r * PerRing + k, r * PerRing + k1, (r + 1) * PerRing + k1, (r + 1) * PerRing + k})
                m.polygonIndices.push_back((uint16_t)i);
            m.polygonStart.push_back((int32_t)m.polygonIndices.size());
            m.polygonSurface.push_back(r > Rings * 2 / 3 ? 2 : 1);
        }
    m.surfaces = {{"Skin", 200, 150, 120}, {"Lips", 190, 90, 90}};
    return m;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    const bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && fclose(f) == 0 && ok;
}

size_t FileSize(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (size_t)st.st_size : 0;
}

void Fail(const std::string& what)
{
    fprintf(stderr, "bench_command_line: %s\n", what.c_str());
    exit(1);
}

TavrinResult Run(const std::vector<std::string>& args, const std::string& program = "", bool discard = false)
{
    TavrinOptions options;
    options.folder = folder;
    options.program = program;
    options.outputDiscarded = discard;
    return RunTavrin(args, options);
}

const std::vector<std::string> ExportArgs = {"export", "--model", "head.lwo", "--poses", "head.0001.lwo",
                                             "--scene", "talk.scene"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

void SetUp()
{
    if (!folder.empty()) return;
    folder = BenchFolder();
    statusQuiet = 1;
    inputs.push_back("head.lwo");
    if (!WriteFile(folder + "/head.lwo", FormatLwobObject(HeadMesh(0)))) Fail("can't write the head");
    for (int p = 1; p <= 50; p++) {
        char name[32];
        snprintf(name, sizeof name, "head.%04d.lwo", p);
        inputs.push_back(name);
        if (!WriteFile(folder + "/" + name, FormatLwobObject(HeadMesh(p)))) Fail("can't write the poses");
    }
    KeyBenchAnimation(Frames);
    Scene scene;
    SceneForWriting(scene);   // as PUT "Scene" writes it: frames 1 to 100
    if (WriteScene((folder + "/talk.scene").c_str(), scene) != 0) Fail("can't write the scene");
    inputs.push_back("talk.scene");
    mkdir((folder + "/frames").c_str(), 0700);
    mkdir((folder + "/plain").c_str(), 0700);
    modelBytes = FileSize(folder + "/head.lwo");
    const TavrinResult r = Run(With(ExportArgs, {"--gltf", "talk.glb"}));
    gltfBytes = FileSize(folder + "/talk.glb");
    if (r.exitCode != 0 || gltfBytes == 0) Fail("export --gltf failed: " + r.err);
}

void Check(benchmark::State& state, const TavrinResult& r)
{
    if (r.exitCode != 0) state.SkipWithError(r.err.c_str());
}

void BM_ExportFrames(benchmark::State& state)
{
    SetUp();
    const std::vector<std::string> args = With(ExportArgs, {"--out", "frames/talk.lwo"});
    for (auto _ : state) Check(state, Run(args));
    state.counters["MB_written"] = (double)modelBytes * Frames / 1e6;
}

void BM_PlainFrames(benchmark::State& state)
{
    SetUp();
    const std::vector<std::string> args =
        With({"plain/talk.%04d.lwo", std::to_string(Frames), std::to_string(modelBytes)}, inputs);
    for (auto _ : state) Check(state, Run(args, PLAIN_IO_BINARY));
}

void BM_ExportGltf(benchmark::State& state)
{
    SetUp();
    const std::vector<std::string> args = With(ExportArgs, {"--gltf", "talk.glb"});
    for (auto _ : state) Check(state, Run(args));
    state.counters["MB_written"] = (double)gltfBytes / 1e6;
}

void BM_PlainGltf(benchmark::State& state)
{
    SetUp();
    const std::vector<std::string> args = With({"plain/talk.glb", "1", std::to_string(gltfBytes)}, inputs);
    for (auto _ : state) Check(state, Run(args, PLAIN_IO_BINARY));
}

void BM_Info(benchmark::State& state)
{
    SetUp();
    for (auto _ : state) Check(state, Run({"info", "head.lwo"}, "", true));
}

void BM_Cat(benchmark::State& state)
{
    SetUp();
    for (auto _ : state) Check(state, Run({"head.lwo"}, "/bin/cat", true));
}

// Each pair runs side by side, so both see the same machine.
#define WHOLE_PROCESS(b, seconds) \
    BENCHMARK(b)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(seconds)->Repetitions(5)->ReportAggregatesOnly(true)
WHOLE_PROCESS(BM_ExportFrames, 1.0);
WHOLE_PROCESS(BM_PlainFrames, 1.0);
WHOLE_PROCESS(BM_ExportGltf, 1.0);
WHOLE_PROCESS(BM_PlainGltf, 1.0);
WHOLE_PROCESS(BM_Info, 0.3);
WHOLE_PROCESS(BM_Cat, 0.3);

// The console report, then each command's median over its floor's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.aggregate_name == "median") medians[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const char* pairs[][3] = {{"BM_ExportFrames", "BM_PlainFrames", "export --out"},
                                  {"BM_ExportGltf", "BM_PlainGltf", "export --gltf"},
                                  {"BM_Info", "BM_Cat", "info"}};
        for (const auto& pair : pairs) {
            if (!medians.count(pair[0]) || !medians.count(pair[1])) continue;
            const double command = medians[pair[0]], floor = medians[pair[1]];
            printf("%-14s %8.1f ms against %8.1f ms: %.2fx\n", pair[2], command, floor, command / floor);
        }
    }

private:
    std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv)
{
    KeepLargeBlocksInHeap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
