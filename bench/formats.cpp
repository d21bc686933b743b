// Speed of the model formats on a head of the largest size the reader takes:
// 65,535 points and 65,024 quads (about 1.5 MB). Each reading or writing case
// runs beside the raw system calls that move the same bytes, so the ratio
// shows what the parsing and the template copy cost:
//   load a model          vs  read its bytes into a fresh buffer
//   load a set of 50      vs  read 50 such files
//   write a pose file     vs  write the same bytes with one write
//   write a set of 50     vs  50 raw writes
//   read an 8 MB JSON breakdown  vs  read its bytes and check them as JSON
#include <benchmark/benchmark.h>

#include "program_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_folder.h"
#include "core/base/reasons.h"
#include "core/formats/breakdown.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/lwob_writer.h"
#include "core/formats/model_commands.h"
#include "core/formats/template_writer.h"
#include "core/mesh/mesh_store.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 255 x 257 grid of points bent into a dome, joined by quads; shift moves
// every point so each pose differs.
Bytes MakeHead(float shift)
{
    const int columns = 255, rows = 257;   // 65,535 points
    PolygonMesh mesh;
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++) {
            const float x = c * 0.01f - 1.27f, y = r * 0.01f - 1.28f;
            mesh.points.push_back(Vec3f{x + shift, y, 2.0f - x * x - y * y});
        }
    for (int r = 0; r + 1 < rows; r++)   // 256 x 254 = 65,024 quads
        for (int c = 0; c + 1 < columns; c++) {
            const int a = r * columns + c;
            mesh.polygonStart.push_back((int32_t)mesh.polygonIndices.size());
            for (int i : {a, a + 1, a + columns + 1, a + columns}) mesh.polygonIndices.push_back((uint16_t)i);
            mesh.polygonSurface.push_back((int16_t)(1 + (r >= rows / 2)));
        }
    mesh.polygonStart.push_back((int32_t)mesh.polygonIndices.size());
    mesh.surfaces = {{"Skin", 200, 150, 120}, {"Lip", 200, 80, 80}};
    return FormatLwobObject(mesh);
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || fclose(f) != 0) {
        fprintf(stderr, "can't write %s\n", path.c_str());
        exit(1);
    }
}

struct Setup {
    std::string folder, head, poseStem;
    Bytes headBytes;
    Setup()
    {
        char path[] = "/tmp/tavrin-bench-XXXXXX";
        folder = mkdtemp(path);
        headBytes = MakeHead(0);
        head = folder + "/head.lwo";
        WriteFile(head, headBytes);
        poseStem = folder + "/pose";
        for (int p = 1; p <= PoseSetSize; p++) {
            char name[32];
            snprintf(name, sizeof name, ".%04d.lwo", p);
            WriteFile(poseStem + name, MakeHead(0.001f * p));
        }
        AllocateMeshStore(1000, 1000);
        char why[ReasonSize];
        if (LoadModel(head.c_str(), (folder + "/cache").c_str(), why, sizeof why) != ModelBaseLoaded || why[0]) {
            fprintf(stderr, "can't load %s: %s\n", head.c_str(), why);
            exit(1);
        }
        std::filesystem::create_directory(folder + "/out");
    }
    ~Setup() { std::filesystem::remove_all(folder); }
};

Setup& World()
{
    static Setup setup;
    return setup;
}

// Reads a file into a fresh buffer with open, fstat and read: the floor for any loader.
size_t RawRead(const char* path)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat st;
    fstat(fd, &st);
    std::unique_ptr<uint8_t[]> data(new uint8_t[(size_t)st.st_size]);
    size_t got = 0;
    while (got < (size_t)st.st_size) {
        const ssize_t n = read(fd, data.get() + got, (size_t)st.st_size - got);
        if (n <= 0) break;
        got += (size_t)n;
    }
    close(fd);
    benchmark::DoNotOptimize(data.get());
    return got;
}

void RawWrite(const char* path, const Bytes& bytes)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) abort();
    close(fd);
}

void BM_ModelLoad(benchmark::State& state)
{
    Setup& world = World();
    for (auto _ : state) {
        LwobObject* object = LwobLoad(world.head.c_str(), nullptr, 0);
        benchmark::DoNotOptimize(object->polygons);
        LwobRelease(object);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.headBytes.size());
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMicrosecond);

void BM_ModelRawRead(benchmark::State& state)
{
    Setup& world = World();
    for (auto _ : state) RawRead(world.head.c_str());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.headBytes.size());
}
BENCHMARK(BM_ModelRawRead)->Unit(benchmark::kMicrosecond);

void BM_PoseSetLoad50(benchmark::State& state)
{
    Setup& world = World();
    const std::string chosen = world.poseStem + ".0001.lwo";
    for (auto _ : state) {
        if (LoadPoseSet(chosen.c_str()) != PoseSetSize) state.SkipWithError("pose files missing");
    }
}
BENCHMARK(BM_PoseSetLoad50)->Unit(benchmark::kMillisecond);

void BM_PoseSetRawRead50(benchmark::State& state)
{
    Setup& world = World();
    for (auto _ : state)
        for (int p = 1; p <= PoseSetSize; p++) {
            char name[32];
            snprintf(name, sizeof name, ".%04d.lwo", p);
            RawRead((world.poseStem + name).c_str());
        }
}
BENCHMARK(BM_PoseSetRawRead50)->Unit(benchmark::kMillisecond);

void BM_PoseWrite(benchmark::State& state)
{
    Setup& world = World();
    const std::string out = world.folder + "/out/one.lwo";
    // One file of a pose set or sequence: the template is read once per command.
    LwobTemplate lwobTemplate;
    char why[ReasonSize];
    if (!ReadLwobTemplate(templatePath, lwobTemplate, why, sizeof why)) state.SkipWithError(why);
    for (auto _ : state)
        if (WriteLwobWithPoints(lwobTemplate, out.c_str(), vertexCount, DisplaySlot(), why, sizeof why) != vertexCount)
            state.SkipWithError(why);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.headBytes.size());
}
BENCHMARK(BM_PoseWrite)->Unit(benchmark::kMicrosecond);

void BM_PoseRawWrite(benchmark::State& state)
{
    Setup& world = World();
    const std::string out = world.folder + "/out/raw.lwo";
    for (auto _ : state) RawWrite(out.c_str(), world.headBytes);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.headBytes.size());
}
BENCHMARK(BM_PoseRawWrite)->Unit(benchmark::kMicrosecond);

void BM_PoseSetWrite50(benchmark::State& state)
{
    Setup& world = World();
    const std::string chosen = world.folder + "/out/set.lwo";
    char why[ReasonSize];
    for (auto _ : state)
        if (SavePoseSet(chosen.c_str(), why, sizeof why) != PoseSetSize) state.SkipWithError(why);
}
BENCHMARK(BM_PoseSetWrite50)->Unit(benchmark::kMillisecond);

void BM_PoseSetRawWrite50(benchmark::State& state)
{
    Setup& world = World();
    for (auto _ : state)
        for (int p = 1; p <= PoseSetSize; p++) {
            char name[48];
            snprintf(name, sizeof name, "/out/raw.%04d.lwo", p);
            RawWrite((world.folder + name).c_str(), world.headBytes);
        }
}
BENCHMARK(BM_PoseSetRawWrite50)->Unit(benchmark::kMillisecond);

// An aligner's JSON breakdown of just under 8 MB (the most the reader
// takes): about 150,000 cues over the 333 s of 9999 frames, many to a frame.
const std::string& BreakdownJsonFile()
{
    static const std::string path = [] {
        std::string text = "{\n  \"metadata\": {\"soundFile\": \"talk.wav\", \"duration\": 333.0},\n  \"mouthCues\": [\n";
        char cue[96];
        for (int i = 0; text.size() < BreakdownMaxBytes - 200; i++) {
            const double start = i * 0.002;
            snprintf(cue, sizeof cue, "%s    {\"start\": %.3f, \"end\": %.3f, \"value\": \"%c\"}", i ? ",\n" : "", start,
                     start + 0.002, "ABCDEFGHX"[i % 9]);
            text += cue;
        }
        text += "\n  ]\n}\n";
        const std::string file = BenchFolder() + "/talk.json";
        WritePlain(file, text.data(), text.size());
        return file;
    }();
    return path;
}

void BM_BreakdownJsonRead8MB(benchmark::State& state)
{
    const std::string& file = BreakdownJsonFile();
    char why[ReasonSize];
    for (auto _ : state) {
        Breakdown read;
        if (!ReadBreakdown(file.c_str(), "talk.json", 30.0f, nullptr, read, why, sizeof why)) state.SkipWithError(why);
        benchmark::DoNotOptimize(read.keys.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)std::filesystem::file_size(file));
}
BENCHMARK(BM_BreakdownJsonRead8MB)->Unit(benchmark::kMillisecond);

// The floor for any reader on this JSON library: the file read into memory
// and checked by the library's own fastest pass, which builds nothing.
void BM_BreakdownJsonRawAccept8MB(benchmark::State& state)
{
    const std::string& file = BreakdownJsonFile();
    const size_t size = std::filesystem::file_size(file);
    std::unique_ptr<char[]> data(new char[size]);
    for (auto _ : state) {
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        size_t got = 0;
        ssize_t n;
        while (got < size && (n = read(fd, data.get() + got, size - got)) > 0) got += (size_t)n;
        close(fd);
        if (!nlohmann::json::accept(data.get(), data.get() + got)) state.SkipWithError("not JSON");
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)size);
}
BENCHMARK(BM_BreakdownJsonRawAccept8MB)->Unit(benchmark::kMillisecond);

}  // namespace

TAVRIN_BENCHMARK_MAIN()
