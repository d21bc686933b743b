// Vec3f: the one point type of the program. Model coordinates stay in the
// file's own units and in 32-bit floats from reading to writing.
#pragma once

struct Vec3f {
    float x, y, z;
};

static_assert(sizeof(Vec3f) == 12, "Vec3f must pack to three floats: the pose bank is copied as raw memory");

// Widens the box lo..hi to take in p.
inline void GrowBox(Vec3f& lo, Vec3f& hi, const Vec3f& p)
{
    lo.x = p.x < lo.x ? p.x : lo.x; hi.x = p.x > hi.x ? p.x : hi.x;
    lo.y = p.y < lo.y ? p.y : lo.y; hi.y = p.y > hi.y ? p.y : hi.y;
    lo.z = p.z < lo.z ? p.z : lo.z; hi.z = p.z > hi.z ? p.z : hi.z;
}

// The box of count points; both corners 0 when there are none.
inline void BoundsOf(const Vec3f* points, int count, Vec3f* min, Vec3f* max)
{
    Vec3f lo = {0, 0, 0}, hi = {0, 0, 0};
    if (count > 0) lo = hi = points[0];
    for (int i = 1; i < count; i++) GrowBox(lo, hi, points[i]);
    *min = lo;
    *max = hi;
}
