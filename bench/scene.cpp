// Speed of the scene file at its largest usual size: a sound is loaded, so
// 10,000 lines per track and per channel; both tracks keyed, all eight
// channels enabled (100,000 lines, about 3.5 MB). Each case runs beside the
// plain system calls that move the same bytes:
//   write a scene   vs  one write of the same text into a file
//   read a scene    vs  read its bytes into a fresh buffer
#include <benchmark/benchmark.h>

#include "bench_folder.h"
#include "program_main.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/reasons.h"
#include "core/scene/scene_file.h"

namespace {

struct Setup {
    std::unique_ptr<Scene> scene{new Scene{}};
    std::string path = BenchFolder() + "/big.scene";
    std::string text;
    Setup()
    {
        Scene& s = *scene;
        for (int t = 0; t < 2; t++)
            for (int f = 0; f < TrackFrameCount; f++) s.tracks[t][f] = f % 7 == 0 ? 33 + (f + t) % 18 : NoKey;
        for (int c = 0; c < ChannelCount; c++) {
            PerformanceChannel& ch = s.channels[c];
            ch.enabled = 1;
            for (int k = 0; k < 4; k++) ch.links[k] = 4 * c + k + 1;
            // A performance: the pad wanders smoothly over its square.
            for (int f = 0; f < ChannelFrameCount; f++) {
                ch.x[f] = (float)std::sin(f * 0.013 + c);
                ch.y[f] = (float)std::cos(f * 0.021 - c) * 0.9f;
            }
            snprintf(s.groupNames[c], GroupNameSize, "group%d", c);
        }
        s.startFrame = 1;
        s.endFrame = 9998;
        s.frameRate = 30.0f;
        s.lastFrame = 10000;
        snprintf(s.modelFile, sizeof s.modelFile, "%s/head.lwo", BenchFolder().c_str());
        snprintf(s.poseFile, sizeof s.poseFile, "%s/head.0001.lwo", BenchFolder().c_str());
        snprintf(s.soundFile, sizeof s.soundFile, "%s/talk.wav", BenchFolder().c_str());
        text = FormatScene(s);
        WritePlain(path, text.data(), text.size());
    }
};

Setup& World()
{
    static Setup setup;
    return setup;
}

void BM_SceneWrite(benchmark::State& state)
{
    Setup& world = World();
    for (auto _ : state)
        if (WriteScene(world.path.c_str(), *world.scene) != 0) state.SkipWithError("can't write the scene");
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.text.size());
}
BENCHMARK(BM_SceneWrite)->Unit(benchmark::kMillisecond);

void BM_ScenePlainWrite(benchmark::State& state)
{
    Setup& world = World();
    const std::string plain = BenchFolder() + "/plain.scene";
    for (auto _ : state) WritePlain(plain, world.text.data(), world.text.size());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.text.size());
}
BENCHMARK(BM_ScenePlainWrite)->Unit(benchmark::kMillisecond);

void BM_SceneRead(benchmark::State& state)
{
    Setup& world = World();
    std::unique_ptr<Scene> read(new Scene(*world.scene));
    char why[ReasonSize];
    for (auto _ : state)
        if (!ReadScene(world.path.c_str(), *read, why, sizeof why)) state.SkipWithError(why);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.text.size());
}
BENCHMARK(BM_SceneRead)->Unit(benchmark::kMillisecond);

// Reads the file into a fresh buffer with open, fstat and read: the floor for any reader.
void BM_ScenePlainRead(benchmark::State& state)
{
    Setup& world = World();
    for (auto _ : state) {
        const int fd = open(world.path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        fstat(fd, &st);
        std::unique_ptr<char[]> data(new char[(size_t)st.st_size]);
        size_t got = 0;
        while (got < (size_t)st.st_size) {
            const ssize_t n = read(fd, data.get() + got, (size_t)st.st_size - got);
            if (n <= 0) break;
            got += (size_t)n;
        }
        close(fd);
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)world.text.size());
}
BENCHMARK(BM_ScenePlainRead)->Unit(benchmark::kMillisecond);

}  // namespace

TAVRIN_BENCHMARK_MAIN()
