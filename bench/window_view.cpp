// DrawView of a 65,535-vertex head in the real window (800 x 600), filled and
// as a wireframe. Each iteration ends with glFinish, so the figure is the
// whole frame as the software renderer paints it, not just the submission.
#include <benchmark/benchmark.h>

#include "bench_head.h"
#include "bench_window.h"
#include "program_main.h"

#include <GL/gl.h>

#include <cstdio>

#include "window/draw/primitives.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "window/shell/input.h"
#include "window/shell/window.h"

namespace {

bool OpenOnce() { return OpenBenchWindowOnce(MakeBenchHead); }

void DrawHead(benchmark::State& state, int solid)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window (run under a display, e.g. xvfb-run)");
        return;
    }
    AppMode = ModeIdle;
    solidPreference = solid;
    for (auto _ : state) {
        solidView = solid;
        SetupView();
        DrawView();
        glFinish();
    }
    state.counters["client_w"] = ClientWidth;
    state.counters["client_h"] = ClientHeight;
    state.counters["lines"] = (double)edgeCount / WireframeStep(visibleEdgeCount);
}

void BM_DrawViewSolid(benchmark::State& state) { DrawHead(state, 1); }
void BM_DrawViewWireframe(benchmark::State& state) { DrawHead(state, 0); }
// The plain filled draw of every full redraw, for comparison.
void BM_DrawViewPlain(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) {
        SetupView();
        DrawViewPlain();
        glFinish();
    }
}

// The share of the filled draw that is the normals' arithmetic.
void BM_ComputeVertexNormals(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state) ComputeVertexNormals();
}

BENCHMARK(BM_ComputeVertexNormals)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawViewSolid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawViewWireframe)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawViewPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TAVRIN_BENCHMARK_MAIN()
