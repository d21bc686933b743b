// The benchmarks run under the same process-wide heap policy as the program.
#pragma once

#include <benchmark/benchmark.h>

#include "core/base/heap.h"

// Sets the heap policy before Google Benchmark starts, so every benchmark allocates under it;
// unrecognized arguments end the run with exit code 1 before any benchmark runs.
#define TAVRIN_BENCHMARK_MAIN()                                      \
    int main(int argc, char** argv)                                  \
    {                                                                \
        KeepLargeBlocksInHeap();                                     \
        benchmark::Initialize(&argc, argv);                          \
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
        benchmark::RunSpecifiedBenchmarks();                         \
        benchmark::Shutdown();                                       \
        return 0;                                                    \
    }
