// One deformation step as a mouse move makes it, on a 65,535-point head with
// a selection of about 5,000 vertices, in the real window (800 x 600): the
// brush applied and the view drawn again (a wireframe while dragging). Each
// iteration ends with glFinish, so the figure is the whole picture as the
// software renderer paints it. The release, which draws the head filled, is
// timed too.
#include <benchmark/benchmark.h>

#include "bench_window.h"
#include "program_main.h"
#include "bench_head.h"
#include "bench_sculpt.h"

#include <GL/gl.h>

#include "window/draw/primitives.h"
#include "window/view/view.h"
#include "window/shell/input.h"
#include "window/shell/window.h"
#include "window/steps/deform_tools.h"

namespace {

int selected = 0;

void PrepareSculpt()
{
    MakeBenchHead();
    AppMode = ModeIdle;
    SetupView();
    DrawView();   // the camera's matrix, for the circle
    selected = SelectOnTheFront(5000);
    ClearEditHistory();
}

bool OpenOnce() { return OpenBenchWindowOnce(PrepareSculpt); }

void PressRight(int tool)
{
    ToolTranslate = tool == 0, ToolInflate = tool == 1, ToolToNeutral = tool == 2, ToolSharpenSmooth = tool == 3;
    AppMode = ModeIdle;
    InputTable[InputMouseX] = 400;
    InputTable[InputMouseY] = 600;
    InputTable[InputRightButton] = 1;
    BeginDeform();
}

void BM_DeformStep(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window (run under a display, e.g. xvfb-run)");
        return;
    }
    solidPreference = (int)state.range(1);
    PressRight((int)state.range(0));
    int dx = 1;
    for (auto _ : state) {
        InputTable[InputMouseX] = 400 + dx;
        InputTable[InputMouseY] = 600 + dx / 3;
        DeformStep();
        glFinish();
        dx = dx == 150 ? 1 : dx + 1;
    }
    InputTable[InputRightButton] = 2;
    DeformStep();
    state.counters["selected"] = selected;
    state.counters["lines"] = (double)edgeCount / WireframeStep(visibleEdgeCount);
    state.counters["client_w"] = ClientWidth;
}

// The release: the last shape applied, the normals around it, the undo step
// and the filled draw.
void BM_DeformRelease(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window");
        return;
    }
    solidPreference = 1;
    for (auto _ : state) {
        state.PauseTiming();
        PressRight(1);
        InputTable[InputMouseX] = 460;
        DeformStep();
        glFinish();
        state.ResumeTiming();
        InputTable[InputRightButton] = 2;
        DeformStep();
        glFinish();
    }
}

BENCHMARK(BM_DeformStep)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->ArgNames({"tool", "solid"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DeformRelease)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

TAVRIN_BENCHMARK_MAIN()
