// One frame of forward playback on a 65,535-point head with both phoneme
// tracks keyed and all eight channels enabled, in the real window at
// 800 x 600: the frame's evaluation and the filled view, as the playback
// step pays them, and the whole step (strip, panel, timer) with a sound
// whose clock moves on one frame per iteration. Each iteration ends with
// glFinish, so the figure is the picture as the software renderer paints it.
#include <benchmark/benchmark.h>

#include "bench_window.h"
#include "program_main.h"

#include <GL/gl.h>

#include <cmath>

#include "anim/channels.h"
#include "anim/evaluate.h"
#include "anim/phoneme_tracks.h"
#include "base/status.h"
#include "mesh/mesh_store.h"
#include "mesh/view.h"
#include "platform/platform.h"
#include "playback/sound.h"
#include "playback/transport.h"
#include "shell/input.h"
#include "shell/window.h"

namespace {

const int Rings = 255, PerRing = 257;   // 65,535 points

// A closed, head-sized ellipsoid of quads; every pose moves every point a
// little, differently per pose.
void MakeAnimatedHead()
{
    const int V = Rings * PerRing;
    const int F = (Rings - 1) * PerRing;
    FreeMeshStore();
    AllocateMeshStore(V, F, F * 4);
    vertexCount = V;
    faceCount = F;
    surfaceCount = 1;
    for (int r = 0; r < Rings; r++) {
        const double lat = M_PI * (r + 0.5) / Rings;
        for (int k = 0; k < PerRing; k++) {
            const double lon = 2 * M_PI * k / PerRing;
            const Vec3f p = {(float)(90 * sin(lat) * cos(lon)), (float)(120 * cos(lat)),
                             (float)(100 * sin(lat) * sin(lon))};
            const int i = r * PerRing + k;
            neutral[i] = p;
            for (int s = 0; s < PoseSlotCount; s++)
                PoseSlot(s)[i] = s == 0 || s == 51 ? p
                                                   : Vec3f{p.x * (1 + 0.002f * (s % 7)), p.y + 0.05f * (s % 5),
                                                           p.z * (1 - 0.001f * (s % 3))};
        }
    }
    faceIndexCount = 0;
    for (int r = 0; r + 1 < Rings; r++)
        for (int k = 0; k < PerRing; k++) {
            const int f = r * PerRing + k, k1 = (k + 1) % PerRing;
            faceStart[f] = faceIndexCount;
            faceIndices[faceIndexCount++] = r * PerRing + k;
            faceIndices[faceIndexCount++] = r * PerRing + k1;
            faceIndices[faceIndexCount++] = (r + 1) * PerRing + k1;
            faceIndices[faceIndexCount++] = (r + 1) * PerRing + k;
            faceEnd[f] = faceIndexCount;
            faceSurface[f] = 0;
        }
    for (int& s : surfaceState) s = SurfaceEditable;
    groupAnimated[0] = 1;
    BuildEdgeList();
    ClearPhonemes();
    for (int f = 10; f < 300; f += 12) PhonemeTrack[0][f] = 33 + f % 18;
    for (int f = 5; f < 300; f += 20) PhonemeTrack[1][f] = 33 + (f / 5) % 18;
    for (int c = 0; c < ChannelCount; c++) {
        PerformanceChannel& ch = PerformanceChannels[c];
        ch.enabled = 1;
        GroupPoses(c + 1, ch.links);
        for (int f = 0; f < 300; f++) ch.x[f] = 0.3f * sinf(f * 0.1f), ch.y[f] = -0.4f;
    }
    FrameRange = {1, 1, 299};
    RebuildKeyLists();
    InputTable[InputZoomSelected] = 0;
    ZoomToFit(0);
}

bool OpenOnce() { return OpenBenchWindowOnce(MakeAnimatedHead); }

void BM_PlaybackFrame(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window (run under a display, e.g. xvfb-run)");
        return;
    }
    AppMode = ModePlayForward;
    solidPreference = 1;
    int32_t frame = 1;
    for (auto _ : state) {
        frame = frame % 298 + 1;
        EvaluateFrame(frame);
        solidView = 1;
        SetupView();
        DrawView();
        glFinish();
    }
    AppMode = ModeIdle;
}
BENCHMARK(BM_PlaybackFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

int32_t soundClockMs;

// The whole playback step with a sound loaded: the frame follows a clock that
// moves on one frame per step.
void BM_PlaybackStep(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window");
        return;
    }
    soundDevice = {[] {}, [](int32_t) {}, [](int32_t) {}, [] { return soundClockMs; }};
    SoundLoaded = 1;
    SoundFrameCount = 299;
    solidPreference = 1;
    StartPlayForward();
    soundClockMs = 0;
    for (auto _ : state) {
        soundClockMs = (soundClockMs + 33) % 9900;
        PlaybackStep();
        glFinish();
    }
    KillFrameTimer();
    AppMode = ModeIdle;
    SoundLoaded = 0;
    soundDevice = SoundDevice{};
}
BENCHMARK(BM_PlaybackStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TAVRIN_BENCHMARK_MAIN()
