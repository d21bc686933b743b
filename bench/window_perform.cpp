// Acting and previewing a 65,535-point head in the real window (800 x 600):
// one preview frame (evaluation, filled draw into the capture rectangle, the
// blue read back) with the bytes it keeps, and one recording tick (the pad,
// the blend of the drawn vertices with the phonemes, the panels and the view).
// Each iteration ends with glFinish: the figure is the whole frame.
#include <benchmark/benchmark.h>

#include "bench_head.h"
#include "bench_window.h"
#include "program_main.h"

#include <GL/gl.h>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/frames.h"
#include "window/draw/primitives.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "window/platform/platform.h"
#include "window/steps/performance.h"
#include "window/panels/preview.h"
#include "window/shell/input.h"
#include "window/shell/window.h"

namespace {

bool OpenOnce() { return OpenBenchWindowOnce(MakeBenchHead); }

// Two phoneme keys so each frame interpolates between poses.
void KeySomePhonemes()
{
    ClearPhonemes();
    PhonemeTrack[0][1] = 34;
    PhonemeTrack[0][60] = 40;
    PhonemeTrack[1][30] = 45;
    RebuildKeyLists();
}

void BM_CapturePreviewFrame(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window (run under a display, e.g. xvfb-run)");
        return;
    }
    KeySomePhonemes();
    PerformanceChannels[0].enabled = 1;
    GroupPoses(1, PerformanceChannels[0].links);
    for (int f = 0; f < 100; f++) PerformanceChannels[0].x[f] = PerformanceChannels[0].y[f] = f / 100.0f;
    solidPreference = solidView = 1;
    AppMode = ModePreviewStopped;
    int f = 1;
    size_t kept = 0;
    for (auto _ : state) {
        RenderPreviewFrame(f);
        CaptureFrame(f);
        glFinish();
        kept = PreviewBytes(PreviewStore[f].width, PreviewStore[f].height);
        f = f % 98 + 1;
    }
    const PreviewFrame& p = PreviewStore[1];
    state.counters["bytes_per_frame"] = (double)kept;
    state.counters["picture_w"] = p.width;
    state.counters["picture_h"] = p.height;
    state.counters["client_w"] = ClientWidth;
    state.counters["client_h"] = ClientHeight;
    ReleasePreview();
    AppMode = ModeIdle;
    PerformanceChannels[0].enabled = 0;
}

void BM_RecordTick(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window (run under a display, e.g. xvfb-run)");
        return;
    }
    KeySomePhonemes();
    SelectedPose = 1;
    FrameRange = {1, 1, 9999};
    InputTable[InputMouseX] = 600;
    InputTable[InputMouseY] = 800;
    StartRecording();
    KillFrameTimer();   // the ticks come from the loop below only
    for (auto _ : state) {
        if (FrameRange.currentFrame >= 9990) FrameRange.currentFrame = 1;
        InputTable[InputMouseX] = 100 + FrameRange.currentFrame % 700;
        RecordTick();
        glFinish();
    }
    InputTable[InputRecordState] = 3;
    RecordTick();
    state.counters["vertices"] = vertexCount;
}

}  // namespace

BENCHMARK(BM_CapturePreviewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordTick)->Unit(benchmark::kMillisecond)->UseRealTime();

TAVRIN_BENCHMARK_MAIN()
