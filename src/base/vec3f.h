// Vec3f: the one point type of the program. Model coordinates stay in the
// file's own units and in 32-bit floats from reading to writing.
#pragma once

struct Vec3f {
    float x, y, z;
};

static_assert(sizeof(Vec3f) == 12, "Vec3f must pack to three floats: the pose bank is copied as raw memory");
