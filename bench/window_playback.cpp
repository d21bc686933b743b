// One frame of forward playback on a 65,535-point head with both phoneme
// tracks keyed and all eight channels enabled, in the real window at
// 800 x 600: the frame's evaluation and the filled view, as the playback
// step pays them, and the whole step (strip, panel, timer) with a sound
// whose clock moves on one frame per iteration. Each iteration ends with
// glFinish, so the figure is the picture as the software renderer paints it.
#include <benchmark/benchmark.h>

#include "bench_head.h"
#include "bench_window.h"
#include "program_main.h"

#include <GL/gl.h>

#include <cmath>

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "window/platform/platform.h"
#include "core/time/sound.h"
#include "core/time/transport.h"
#include "window/steps/sound_track.h"
#include "window/steps/transport_steps.h"
#include "window/shell/input.h"
#include "window/shell/window.h"

namespace {

// The benchmarks' head, in which every pose moves every point a little,
// differently per pose, so no slot can be passed over.
void MakeAnimatedHead()
{
    MakeBenchHead();
    for (int s = 1; s < RestPoseIndex; s++)
        for (int i = 0; i < vertexCount; i++) {
            const Vec3f p = neutral[i];
            PoseSlot(s)[i] = Vec3f{p.x * (1 + 0.002f * (s % 7)), p.y + 0.05f * (s % 5), p.z * (1 - 0.001f * (s % 3))};
        }
    PosesChanged(AllPoses);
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
    soundDevice = PlatformSoundDevice;
}
BENCHMARK(BM_PlaybackStep)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TAVRIN_BENCHMARK_MAIN()
