// The command line as a user runs it, whole process and all: `tavrin export`
// of 100 frames (--out and --gltf) and `tavrin info` on a 65,280-point head
// with 50 poses that each move the mouth, each beside the floor under it: a
// plain program that reads the same input files and writes the same bytes in
// as many files (bench_plain_io), and `cat FILE > /dev/null` for info. The
// counters give the medians of both and their ratio; the aim is 2x or less.
#include <benchmark/benchmark.h>

#include "program_main.h"
#include "bench_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "bench_head.h"
#include "core/formats/lwob_writer.h"
#include "core/mesh/polygon_mesh.h"
#include "run_tavrin.h"
#include "core/scene/scene_file.h"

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

double Milliseconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each iteration runs the command and its floor one right after the other
// (in turn which goes first), so both see the same machine even when other
// work comes and goes; the counters are the medians and their ratio, the
// iteration time the command's.
void Pair(benchmark::State& state, const std::vector<std::string>& command, const std::string& floorProgram,
          const std::vector<std::string>& floorArgs, bool discard)
{
    SetUp();
    std::vector<double> commandTimes, floorTimes;
    for (auto _ : state) {
        double took = 0;
        const bool floorFirst = commandTimes.size() % 2 == 1;
        for (int k = 0; k < 2; k++) {
            const bool floor = (k == 0) == floorFirst;
            const auto start = std::chrono::steady_clock::now();
            const TavrinResult r = floor ? Run(floorArgs, floorProgram, discard) : Run(command, "", discard);
            const double ms = Milliseconds(start);
            if (r.exitCode != 0) state.SkipWithError(((floor ? floorProgram : "tavrin") + ": " + r.err).c_str());
            if (floor) {
                floorTimes.push_back(ms);
            } else {
                commandTimes.push_back(ms);
                took = ms;
            }
        }
        state.SetIterationTime(took / 1000.0);
    }
    const double commandMs = Median(commandTimes), floorMs = Median(floorTimes);
    state.counters["command_ms"] = commandMs;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio"] = floorMs > 0 ? commandMs / floorMs : 0.0;
}

void BM_ExportOutBesidePlainWrites(benchmark::State& state)
{
    SetUp();
    Pair(state, With(ExportArgs, {"--out", "frames/talk.lwo"}), PLAIN_IO_BINARY,
         With({"plain/talk.%04d.lwo", std::to_string(Frames), std::to_string(modelBytes)}, inputs), false);
    state.counters["MB_written"] = (double)modelBytes * Frames / 1e6;
}
BENCHMARK(BM_ExportOutBesidePlainWrites)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

void BM_ExportGltfBesidePlainWrite(benchmark::State& state)
{
    SetUp();
    Pair(state, With(ExportArgs, {"--gltf", "talk.glb"}), PLAIN_IO_BINARY,
         With({"plain/talk.glb", "1", std::to_string(gltfBytes)}, inputs), false);
    state.counters["MB_written"] = (double)gltfBytes / 1e6;
}
BENCHMARK(BM_ExportGltfBesidePlainWrite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_InfoBesideCat(benchmark::State& state)
{
    Pair(state, {"info", "head.lwo"}, "/bin/cat", {"head.lwo"}, true);
}
BENCHMARK(BM_InfoBesideCat)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

}  // namespace

TAVRIN_BENCHMARK_MAIN()
