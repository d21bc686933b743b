// A polygon mesh as an LWOB object holds it: points, polygons (indices and a
// 1-based surface number each) and named, coloured surfaces. The demo head is
// built as one and the LWOB writer writes one.
#pragma once

#include <cstdint>
#include <vector>

#include "core/base/vec3f.h"

struct MeshSurface {
    const char* name;
    uint8_t red, green, blue;
};

struct PolygonMesh {
    std::vector<Vec3f> points;
    std::vector<uint16_t> polygonIndices;   // all polygons end to end
    std::vector<int32_t> polygonStart;      // polygonCount + 1 entries
    std::vector<int16_t> polygonSurface;
    std::vector<MeshSurface> surfaces;
};
