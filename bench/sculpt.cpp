// The brushes' arithmetic on a 65,535-point head with a selection of about
// 5,000 vertices: one drag step of each tool (what every mouse move costs
// besides the redraw), the start and end of a stroke (smoothed copy,
// normals, the undo step), and for comparison the smoothed copy and the
// normals of the whole head. The counters say how many vertices the
// smoothing and the normals touched.
#include <benchmark/benchmark.h>

#include "program_main.h"
#include "bench_head.h"
#include "bench_sculpt.h"

#include "core/sculpt/edit_commands.h"
#include "core/sculpt/edit_history.h"

namespace {

int selected = 0;

void Prepare()
{
    static bool made = false;
    if (made) return;
    MakeBenchHead();
    selected = SelectOnTheFront(5000);
    ClearEditHistory();
    made = true;
}

void ChooseTool(int tool)
{
    ToolTranslate = tool == 0, ToolInflate = tool == 1, ToolToNeutral = tool == 2, ToolSharpenSmooth = tool == 3;
}

const char* const toolNames[] = {"Translate", "Inflate", "To Neutral", "sharpen/smooth"};

void BM_ApplyTool(benchmark::State& state)
{
    Prepare();
    ChooseTool((int)state.range(0));
    state.SetLabel(toolNames[state.range(0)]);
    BeginStroke();
    int dx = 10;
    for (auto _ : state) {
        ApplyTool(dx, dx / 2);
        dx = dx == 200 ? 10 : dx + 1;
        benchmark::ClobberMemory();
    }
    EndStroke();
    UndoEdit();
    state.counters["selected"] = selected;
}

// BeginStroke then EndStroke of a stroke that moved the selection: the
// copies, the smoothed copy, the normals and the undo step.
void BM_StrokeStartAndEnd(benchmark::State& state)
{
    Prepare();
    ChooseTool(3);
    for (auto _ : state) {
        BeginStroke();
        ApplyTool(60, 0);
        EndStroke();
        state.PauseTiming();
        UndoEdit();
        state.ResumeTiming();
    }
    state.counters["selected"] = selected;
    state.counters["smoothed"] = strokeSmoothedVertices;
    state.counters["normals"] = strokeNormalVertices;
    state.counters["points"] = vertexCount;
}

void BM_SmoothCopyOfTheSelection(benchmark::State& state)
{
    Prepare();
    std::vector<int32_t> region;
    for (int i = 0; i < vertexCount; i++)
        if (selectionWeight[i] != 0) region.push_back(i);
    for (auto _ : state) SmoothCopy(5, region.data(), (int32_t)region.size());
    state.counters["smoothed"] = strokeSmoothedVertices;
}

void BM_SmoothCopyOfTheWholeHead(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) SmoothCopy(5);
    state.counters["smoothed"] = strokeSmoothedVertices;
}

void BM_NormalsOfTheWholeHead(benchmark::State& state)
{
    Prepare();
    for (auto _ : state) ComputeVertexNormals();
}

BENCHMARK(BM_ApplyTool)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrokeStartAndEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmoothCopyOfTheSelection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SmoothCopyOfTheWholeHead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NormalsOfTheWholeHead)->Unit(benchmark::kMicrosecond);

}  // namespace

TAVRIN_BENCHMARK_MAIN()
