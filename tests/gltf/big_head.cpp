// Writes the benchmarks' 65,535-point head with its 50 poses and a take of
// both tracks and all eight channels as a glTF file, for the validator.
//   tavrin_gltf_big_head OUT.glb [FRAMES]
#include <cstdio>
#include <cstdlib>

#include "core/base/reasons.h"
#include "bench/bench_head.h"
#include "core/formats/gltf_export.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s OUT.glb [FRAMES]\n", argv[0]);
        return 2;
    }
    MakeBenchHead();
    KeyBenchAnimation(argc > 2 ? atoi(argv[2]) : 300);
    char why[ReasonSize];
    GltfFigures figures;
    if (!SaveGltfAnimation(argv[1], GltfLinear, &figures, why, sizeof why)) {
        fprintf(stderr, "%s\n", why);
        return 1;
    }
    printf("%s: %d points, %d triangles, %d morph targets (%d sparse), %d frames, %llu bytes\n", argv[1],
           vertexCount, figures.triangles, figures.targets, figures.sparseTargets, figures.frames,
           (unsigned long long)figures.bytes);
    return 0;
}
