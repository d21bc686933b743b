// DrawView of a 65,535-vertex head in the real window (800 x 600), filled and
// as a wireframe. Each iteration ends with glFinish, so the figure is the
// whole frame as the software renderer paints it, not just the submission.
#include <benchmark/benchmark.h>

#include "program_main.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "base/status.h"
#include "mesh/mesh_store.h"
#include "mesh/view.h"
#include "shell/input.h"
#include "shell/window.h"

namespace {

// A closed, head-sized ellipsoid of 255 rings of 257 points = 65,535 points,
// made of quads, with a second surface for the lower part (as lips and skin).
void MakeHead()
{
    const int rings = 255, perRing = 257;
    const int V = rings * perRing;
    const int F = (rings - 1) * perRing;
    FreeMeshStore();
    AllocateMeshStore(V, F, F * 4);
    vertexCount = V;
    faceCount = F;
    surfaceCount = 2;
    Vec3f* p = DisplaySlot();
    for (int r = 0; r < rings; r++) {
        const double lat = M_PI * (r + 0.5) / rings;
        for (int k = 0; k < perRing; k++) {
            const double lon = 2 * M_PI * k / perRing;
            p[r * perRing + k] = {(float)(90 * sin(lat) * cos(lon)), (float)(120 * cos(lat)),
                                  (float)(100 * sin(lat) * sin(lon))};
        }
    }
    faceIndexCount = 0;
    for (int r = 0; r + 1 < rings; r++)
        for (int k = 0; k < perRing; k++) {
            const int f = r * perRing + k, k1 = (k + 1) % perRing;
            faceStart[f] = faceIndexCount;
            faceIndices[faceIndexCount++] = r * perRing + k;
            faceIndices[faceIndexCount++] = r * perRing + k1;
            faceIndices[faceIndexCount++] = (r + 1) * perRing + k1;
            faceIndices[faceIndexCount++] = (r + 1) * perRing + k;
            faceEnd[f] = faceIndexCount;
            faceSurface[f] = r > rings * 2 / 3 ? 1 : 0;
        }
    for (int& s : surfaceState) s = SurfaceEditable;
    BuildEdgeList();
    InputTable[InputZoomSelected] = 0;
    ZoomToFit(0);
}

bool OpenOnce()
{
    static int opened = -1;
    if (opened < 0) {
        statusQuiet = 1;
        opened = OpenWindow() ? 1 : 0;
        if (opened) MakeHead();
    }
    return opened == 1;
}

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
