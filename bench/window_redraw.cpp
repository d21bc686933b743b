// FullRedraw (the whole composition into both buffers) in the real window at
// the start-up size and at the design size of the interface. Each iteration
// ends with glFinish, so the figure is what the software renderer paints, not
// only what was submitted. Run under a display (xvfb-run with a screen of at
// least 1400 x 1100).
#include <benchmark/benchmark.h>

#include "bench_window.h"
#include "program_main.h"

#include <GL/gl.h>

#include "window/draw/boxes.h"
#include "window/draw/primitives.h"
#include "window/screen/screen.h"
#include "window/platform/platform.h"
#include "window/shell/input.h"
#include "window/shell/window.h"

namespace {

bool OpenOnce() { return OpenBenchWindowOnce(); }

// Resizes the real window and runs the loop until the new size has arrived.
bool ResizeTo(int width, int height)
{
    PlatformSetWindowSize(width, height);
    for (int i = 0; i < 300 && (ClientWidth != width || ClientHeight != height); i++) {
        while (PumpOneEvent(false) == PumpHandled) {
        }
        PlatformDelay(10);
    }
    while (PumpOneEvent(false) == PumpHandled) {
    }
    return ClientWidth == width && ClientHeight == height;
}

void BM_FullRedraw(benchmark::State& state)
{
    const int width = (int)state.range(0), height = (int)state.range(1);
    if (!OpenOnce()) {
        state.SkipWithError("no window (run under a display, e.g. xvfb-run)");
        return;
    }
    if (!ResizeTo(width, height)) {
        state.SkipWithError("the window system refused the size (screen too small?)");
        return;
    }
    AppMode = ModeIdle;
    ShowStatusNow("Loading head.lwo");
    for (auto _ : state) {
        FullRedraw();
        glFinish();
    }
}

}  // namespace

BENCHMARK(BM_FullRedraw)->Args({800, 600})->Args({1296, 1020})->Unit(benchmark::kMillisecond);
TAVRIN_BENCHMARK_MAIN()
