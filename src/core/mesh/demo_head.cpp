// The demo head and its poses, generated from a handful of shape rules so
// that nothing but the program's own code is needed to show it.
//
// [SECTION] Shape helpers
// [SECTION] The neutral head: skin with a mouth slit, mouth bag, eyes, teeth
// [SECTION] Poses: facial actions and the 50 poses built from them
//
// The head is built facing +z (x to its left, y up) and turned half round at
// the end, so that it faces -z as LightWave objects do and the view's start-up
// yaw of 180 degrees shows its face. Polygons are counter-clockwise seen from
// outside, like the LWOB files of other programs.
#include "core/mesh/demo_head.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>


namespace {

// [SECTION] Shape helpers

const float Pi = 3.14159265f;

float Smooth(float edge0, float edge1, float x)
{
    float t = (x - edge0) / (edge1 - edge0);
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

float Bump(float dx, float dy, float sx, float sy)
{
    return std::exp(-0.5f * ((dx * dx) / (sx * sx) + (dy * dy) / (sy * sy)));
}

Vec3f Add(Vec3f a, Vec3f b) { return Vec3f{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3f Sub(Vec3f a, Vec3f b) { return Vec3f{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3f Scale(Vec3f a, float s) { return Vec3f{a.x * s, a.y * s, a.z * s}; }
Vec3f Cross(Vec3f a, Vec3f b) { return Vec3f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Rotation about the x axis through (y0, z0) by a radians.
Vec3f RotateX(Vec3f p, float y0, float z0, float a)
{
    const float y = p.y - y0, z = p.z - z0, c = std::cos(a), s = std::sin(a);
    return Vec3f{p.x, y0 + y * c - z * s, z0 + y * s + z * c};
}

// Rotation about the y axis through (x0, z0); positive turns +z towards +x.
Vec3f RotateY(Vec3f p, float x0, float z0, float a)
{
    const float x = p.x - x0, z = p.z - z0, c = std::cos(a), s = std::sin(a);
    return Vec3f{x0 + x * c + z * s, p.y, z0 - x * s + z * c};
}

// [SECTION] The neutral head

enum Surface : int16_t { SurfSkin = 1, SurfLips, SurfEyes, SurfIris, SurfTeeth, SurfMouth };

enum Part : uint8_t { PartSkin, PartEye, PartUpperTeeth, PartLowerTeeth, PartBag };

// What the poses need to know about each point besides its position.
struct PointInfo {
    uint8_t part;
    int8_t side;        // eyes: -1 or +1 (the x side)
    uint8_t lower;      // skin: below the mouth slit (the lower lip's own points)
    float bagLower;     // mouth bag: 0 along the palate, 1 along the floor
};

// Layout constants of the head, in its own units (height about 2.8 with the neck).
const int Columns = 88;         // points around each skin ring
const int Rings = 58;           // rings from the crown pole to the neck pole
const float MouthHalfWidth = 0.2f;
const float EyeX = 0.27f, EyeY = 0.12f, EyeRadius = 0.1f;
const int BagRows = 8;          // rows of the mouth bag from upper to lower lip

struct HeadLayout {
    int mouthRing;
    float mouthY;
    float mouthZ;               // z of the slit at the centre
    Vec3f eyeCentre[2];         // -x eye, +x eye
    std::vector<PointInfo> info;
};

// The angle of column i: denser towards the face, where the features are.
float ColumnAngle(int i)
{
    const float u = 2.0f * i / Columns - 1.0f;   // -1 .. 1, 0 at the front
    return Pi * u * (0.55f + 0.45f * u * u);
}

// The skin before its features: a skull, a narrower jaw, a neck.
Vec3f SkinBase(float phi, float theta)
{
    const float sx = std::sin(phi) * std::sin(theta);
    const float sy = std::cos(phi);
    const float sz = std::sin(phi) * std::cos(theta);
    Vec3f p{0.80f * sx, sy, 0.92f * sz};
    // Jaw and chin narrower than the skull, more so at the front.
    const float taper = 1.0f - 0.2f * Smooth(0.0f, -0.85f, sy) * (0.5f + 0.5f * std::max(0.0f, sz));
    p.x *= taper;
    if (sz > 0.0f) p.z *= 1.0f - 0.08f * Smooth(-0.2f, -0.8f, sy);
    // Below the jaw the rings become a neck that ends in a flat disc.
    const float t = Smooth(-0.68f, -0.95f, sy);
    if (t > 0.0f) {
        const Vec3f neck{0.4f * std::sin(theta), -0.8f - 1.5f * (-sy - 0.7f), -0.14f + 0.42f * std::cos(theta)};
        p = Add(Scale(p, 1.0f - t), Scale(neck, t));
    }
    return p;
}

// Nose, brows, eye sockets, cheeks, lips, chin and ears on the base skin.
Vec3f SkinFeatures(Vec3f p, float mouthY)
{
    const float front = Smooth(0.15f, 0.55f, p.z);
    const float ax = std::fabs(p.x);
    float dz = 0.0f;
    // Nose: a bridge growing towards the tip, the tip, and the wings.
    if (p.y < 0.24f) {
        const float along = std::clamp((0.24f - p.y) / 0.38f, 0.0f, 1.0f);
        const float below = p.y < -0.14f ? std::exp(-0.5f * ((p.y + 0.14f) / 0.035f) * ((p.y + 0.14f) / 0.035f)) : 1.0f;
        dz += (0.03f + 0.16f * std::pow(along, 1.4f)) * below * Bump(p.x, 0, 0.05f + 0.03f * along, 1);
    }
    dz += 0.05f * Bump(p.x, p.y + 0.14f, 0.06f, 0.045f);
    dz += 0.06f * Bump(ax - 0.07f, p.y + 0.16f, 0.035f, 0.03f);
    // Eye sockets under a brow ridge.
    dz -= 0.09f * Bump(ax - EyeX, p.y - EyeY, 0.095f, 0.07f);
    dz += 0.05f * Bump(0, p.y - 0.28f, 1, 0.05f) * Smooth(0.45f, 0.3f, ax);
    dz += 0.035f * Bump(ax - 0.35f, p.y + 0.02f, 0.09f, 0.07f);
    // Lips, the dip under the lower lip, the chin.
    dz += 0.055f * Bump(p.x, p.y - (mouthY + 0.045f), 0.15f, 0.035f);
    dz += 0.05f * Bump(p.x, p.y - (mouthY - 0.045f), 0.14f, 0.032f);
    dz -= 0.025f * Bump(p.x, p.y - (mouthY - 0.115f), 0.12f, 0.03f);
    dz += 0.055f * Bump(p.x, p.y + 0.68f, 0.12f, 0.07f);
    p.z += dz * front;
    // Ears on the sides.
    const float side = Smooth(0.6f, 0.75f, ax);
    const float ear = 0.11f * Bump(p.y - 0.02f, p.z + 0.03f, 0.14f, 0.07f) * side;
    p.x += p.x > 0 ? ear : -ear;
    return p;
}

struct MeshBuilder {
    PolygonMesh& mesh;
    HeadLayout& layout;

    int AddPoint(Vec3f p, PointInfo info)
    {
        mesh.points.push_back(p);
        layout.info.push_back(info);
        return (int)mesh.points.size() - 1;
    }

    // Adds a polygon, dropping repeated corners (the bag meets the mouth
    // corners in single points); fewer than three corners add nothing.
    void AddPolygon(std::initializer_list<int> corners, int16_t surface)
    {
        int kept[8], n = 0;
        for (int c : corners) {
            bool repeat = false;
            for (int k = 0; k < n; k++) repeat |= kept[k] == c;
            if (!repeat) kept[n++] = c;
        }
        if (n < 3) return;
        for (int k = 0; k < n; k++) mesh.polygonIndices.push_back((uint16_t)kept[k]);
        mesh.polygonStart.push_back((int32_t)mesh.polygonIndices.size());
        mesh.polygonSurface.push_back(surface);
    }

    int PolygonCount() const { return (int)mesh.polygonSurface.size(); }

    Vec3f Normal(int f) const
    {
        const uint16_t* idx = mesh.polygonIndices.data() + mesh.polygonStart[f];
        const Vec3f a = mesh.points[idx[0]], b = mesh.points[idx[1]], c = mesh.points[idx[2]];
        return Cross(Sub(b, a), Sub(c, a));
    }

    Vec3f Centroid(int f) const
    {
        const int s = mesh.polygonStart[f], e = mesh.polygonStart[f + 1];
        Vec3f sum{0, 0, 0};
        for (int k = s; k < e; k++) sum = Add(sum, mesh.points[mesh.polygonIndices[k]]);
        return Scale(sum, 1.0f / (e - s));
    }

    // Turns the polygons first..last-1 round when most of their normals point
    // against the wanted direction (the direction from each polygon's
    // reference point, given by where(), to its centroid).
    template <typename Where>
    void Orient(int first, int last, Where where)
    {
        int votes = 0;
        for (int f = first; f < last; f++) votes += Dot(Normal(f), Sub(Centroid(f), where(f))) >= 0 ? 1 : -1;
        if (votes >= 0) return;
        for (int f = first; f < last; f++)
            std::reverse(mesh.polygonIndices.begin() + mesh.polygonStart[f],
                         mesh.polygonIndices.begin() + mesh.polygonStart[f + 1]);
    }
};

void BuildSkinAndMouth(MeshBuilder& b)
{
    HeadLayout& L = b.layout;
    L.mouthRing = (int)std::lround(std::acos(-0.42f) / Pi * Rings);
    const float mouthPhi = Pi * L.mouthRing / Rings;
    L.mouthY = std::cos(mouthPhi);

    // Rings 1..Rings-1 of Columns points, then the two poles.
    std::vector<int> ring((size_t)(Rings + 1) * Columns, -1);
    auto at = [&](int j, int i) -> int& { return ring[(size_t)j * Columns + ((i % Columns) + Columns) % Columns]; };
    for (int j = 1; j < Rings; j++) {
        const float phi = Pi * j / Rings;
        for (int i = 0; i < Columns; i++) {
            const Vec3f p = SkinFeatures(SkinBase(phi, ColumnAngle(i)), L.mouthY);
            at(j, i) = b.AddPoint(p, PointInfo{PartSkin, 0, (uint8_t)(j > L.mouthRing), 0});
        }
    }
    const int top = b.AddPoint(SkinFeatures(SkinBase(0, 0), L.mouthY), PointInfo{PartSkin, 0, 0, 0});
    const int bottom = b.AddPoint(SkinBase(Pi, 0), PointInfo{PartSkin, 0, 1, 0});

    // The mouth slit: the front points of the mouth ring whose x lies within
    // the mouth get a twin that belongs to the lower lip; the two outermost
    // stay single and are the corners.
    const int centre = Columns / 2;
    int left = centre, right = centre;
    while (std::fabs(b.mesh.points[at(L.mouthRing, left - 1)].x) < MouthHalfWidth) left--;
    while (std::fabs(b.mesh.points[at(L.mouthRing, right + 1)].x) < MouthHalfWidth) right++;
    left--, right++;   // the corners
    L.mouthZ = b.mesh.points[at(L.mouthRing, centre)].z;
    std::vector<int> lowerEdge(Columns, -1);
    for (int i = 0; i < Columns; i++) lowerEdge[i] = at(L.mouthRing, i);
    for (int i = left + 1; i < right; i++) {
        PointInfo info{PartSkin, 0, 1, 0};
        lowerEdge[i] = b.AddPoint(b.mesh.points[at(L.mouthRing, i)], info);
    }

    // Skin polygons: the crown fan, the quads between rings, the neck fan.
    // The lips: a band along the slit that thins towards the corners.
    auto lipOrSkin = [&](int j, int i) -> int16_t {
        if (j < L.mouthRing - 3 || j > L.mouthRing + 2) return SurfSkin;
        const Vec3f a = b.mesh.points[at(j, i)], c = b.mesh.points[at(j + 1, i + 1)];
        const float x = (a.x + c.x) / 2, dy = (a.y + c.y) / 2 - L.mouthY;
        // The back of the head has the same x and y as the mouth.
        if (a.z + c.z <= 0.0f) return SurfSkin;
        const float taper = 1.0f - (x / (MouthHalfWidth * 1.12f)) * (x / (MouthHalfWidth * 1.12f));
        if (taper <= 0.0f) return SurfSkin;
        return dy < 0.07f * std::sqrt(taper) && dy > -0.065f * std::sqrt(taper) ? SurfLips : SurfSkin;
    };
    const int firstSkin = b.PolygonCount();
    for (int i = 0; i < Columns; i++) b.AddPolygon({top, at(1, i + 1), at(1, i)}, SurfSkin);
    for (int j = 1; j + 1 < Rings; j++)
        for (int i = 0; i < Columns; i++) {
            // Below the slit the quads hang from the lower lip's twins.
            const int a0 = j == L.mouthRing ? lowerEdge[i % Columns] : at(j, i);
            const int a1 = j == L.mouthRing ? lowerEdge[(i + 1) % Columns] : at(j, i + 1);
            b.AddPolygon({a0, a1, at(j + 1, i + 1), at(j + 1, i)}, lipOrSkin(j, i));
        }
    for (int i = 0; i < Columns; i++) b.AddPolygon({bottom, at(Rings - 1, i), at(Rings - 1, i + 1)}, SurfSkin);
    b.Orient(firstSkin, b.PolygonCount(), [&](int f) {
        const Vec3f c = b.Centroid(f);
        return Vec3f{0, c.y, c.y < -0.8f ? -0.14f : 0.0f};
    });

    // The mouth bag closes the slit: from the upper lip back along the palate
    // and forward along the floor to the lower lip, narrowing to the corners.
    const int n = right - left + 1;
    std::vector<int> bag((size_t)n * (BagRows + 1));
    const float depth = 0.2f, height = 0.13f;
    for (int c = 0; c < n; c++) {
        const int i = left + c;
        bag[(size_t)c * (BagRows + 1)] = at(L.mouthRing, i);
        bag[(size_t)c * (BagRows + 1) + BagRows] = lowerEdge[i];
        const float open = std::sqrt(std::sin(Pi * c / (n - 1)));
        for (int k = 1; k < BagRows; k++) {
            if (c == 0 || c == n - 1) {
                bag[(size_t)c * (BagRows + 1) + k] = at(L.mouthRing, i);
                continue;
            }
            const float a = 2.0f * Pi * k / BagRows;
            const Vec3f edge = b.mesh.points[at(L.mouthRing, i)];
            const Vec3f p{edge.x * (0.75f + 0.25f * std::cos(a)), L.mouthY + height * std::sin(a) * open,
                          edge.z - depth * (1.0f - std::cos(a)) * (0.4f + 0.6f * open)};
            const float lowerShare = Smooth(0.35f, 0.65f, (float)k / BagRows);
            bag[(size_t)c * (BagRows + 1) + k] = b.AddPoint(p, PointInfo{PartBag, 0, 0, lowerShare});
        }
    }
    const int firstBag = b.PolygonCount();
    for (int c = 0; c + 1 < n; c++)
        for (int k = 0; k < BagRows; k++) {
            auto P = [&](int cc, int kk) { return bag[(size_t)cc * (BagRows + 1) + kk]; };
            b.AddPolygon({P(c, k), P(c + 1, k), P(c + 1, k + 1), P(c, k + 1)}, SurfMouth);
        }
    // Its faces look into the cavity, which lies outside the head's volume.
    const Vec3f cavity{0, L.mouthY, L.mouthZ - depth};
    b.Orient(firstBag, b.PolygonCount(), [&](int f) { return Add(b.Centroid(f), Sub(b.Centroid(f), cavity)); });
}

void BuildEye(MeshBuilder& b, int side)
{
    HeadLayout& L = b.layout;
    // Set into the socket so that its front half shows.
    const Vec3f skin = SkinFeatures(SkinBase(std::acos(EyeY), std::asin(side * EyeX / 0.8f)), L.mouthY);
    const Vec3f centre{side * EyeX, EyeY, skin.z - 0.03f};
    L.eyeCentre[side > 0] = centre;
    const int around = 16, rings = 12;
    const PointInfo info{PartEye, (int8_t)side, 0, 0};
    // Poles on the z axis: the front pole is the middle of the iris.
    const int front = b.AddPoint(Add(centre, Vec3f{0, 0, EyeRadius}), info);
    std::vector<int> ids((size_t)rings * around);
    for (int r = 1; r < rings; r++)
        for (int a = 0; a < around; a++) {
            const float polar = Pi * r / rings, az = 2.0f * Pi * a / around;
            const Vec3f d{std::sin(polar) * std::cos(az), std::sin(polar) * std::sin(az), std::cos(polar)};
            ids[(size_t)r * around + a] = b.AddPoint(Add(centre, Scale(d, EyeRadius)), info);
        }
    const int back = b.AddPoint(Add(centre, Vec3f{0, 0, -EyeRadius}), info);
    auto id = [&](int r, int a) { return ids[(size_t)r * around + (a % around)]; };
    const int first = b.PolygonCount();
    for (int a = 0; a < around; a++) b.AddPolygon({front, id(1, a), id(1, a + 1)}, SurfIris);
    for (int r = 1; r + 1 < rings; r++)
        for (int a = 0; a < around; a++)
            b.AddPolygon({id(r, a), id(r + 1, a), id(r + 1, a + 1), id(r, a + 1)}, r < 2 ? SurfIris : SurfEyes);
    for (int a = 0; a < around; a++) b.AddPolygon({back, id(rings - 1, a + 1), id(rings - 1, a)}, SurfEyes);
    b.Orient(first, b.PolygonCount(), [&](int) { return centre; });
}

// A row of teeth: a curved slab behind the lips, upper or lower.
void BuildTeeth(MeshBuilder& b, bool upper)
{
    HeadLayout& L = b.layout;
    const int sections = 14;
    const float radius = upper ? 0.2f : 0.185f, thick = 0.03f;
    const float top = upper ? L.mouthY + 0.065f : L.mouthY - 0.012f;
    const float bottom = upper ? L.mouthY - 0.008f : L.mouthY - 0.07f;
    const Vec3f axis{0, 0, L.mouthZ - 0.045f - radius};
    const PointInfo info{(uint8_t)(upper ? PartUpperTeeth : PartLowerTeeth), 0, 0, 0};
    std::vector<int> ids((size_t)(sections + 1) * 4);
    for (int s = 0; s <= sections; s++) {
        const float a = (-0.42f + 0.84f * s / sections) * Pi * 0.5f;
        const float c = std::cos(a), sn = std::sin(a);
        const float ro = radius, ri = radius - thick;
        const Vec3f corner[4] = {{ro * sn, top, axis.z + ro * c}, {ro * sn, bottom, axis.z + ro * c},
                                 {ri * sn, bottom, axis.z + ri * c}, {ri * sn, top, axis.z + ri * c}};
        for (int k = 0; k < 4; k++) ids[(size_t)s * 4 + k] = b.AddPoint(corner[k], info);
    }
    auto id = [&](int s, int k) { return ids[(size_t)s * 4 + (k % 4)]; };
    const int first = b.PolygonCount();
    for (int s = 0; s < sections; s++)
        for (int k = 0; k < 4; k++) b.AddPolygon({id(s, k), id(s + 1, k), id(s + 1, k + 1), id(s, k + 1)}, SurfTeeth);
    b.AddPolygon({id(0, 0), id(0, 1), id(0, 2), id(0, 3)}, SurfTeeth);
    b.AddPolygon({id(sections, 3), id(sections, 2), id(sections, 1), id(sections, 0)}, SurfTeeth);
    // Outward from the middle of each polygon's own cross-section.
    b.Orient(first, b.PolygonCount(), [&](int f) {
        const Vec3f c = b.Centroid(f);
        const float a = std::atan2(c.x, c.z - axis.z);
        const float mid = radius - thick / 2;
        return Vec3f{mid * std::sin(a), (top + bottom) / 2, axis.z + mid * std::cos(a)};
    });
}

HeadLayout BuildHead(PolygonMesh& mesh)
{
    HeadLayout layout;
    mesh = PolygonMesh{};
    mesh.polygonStart.push_back(0);
    mesh.surfaces = {{"Skin", 224, 180, 150}, {"Lips", 190, 95, 95},  {"Eyes", 245, 245, 240},
                     {"Iris", 60, 90, 140},   {"Teeth", 240, 236, 220}, {"Mouth", 90, 20, 25}};
    MeshBuilder b{mesh, layout};
    BuildSkinAndMouth(b);
    BuildEye(b, -1);
    BuildEye(b, +1);
    BuildTeeth(b, true);
    BuildTeeth(b, false);
    return layout;
}

// Half a turn about y: the face looks along -z, as in LightWave.
Vec3f TurnToLightWave(Vec3f p) { return Vec3f{-p.x, p.y, -p.z}; }

// [SECTION] Poses

// A pose as a set of facial actions; each is 0 when unused. Sides are the x
// side of the head as built, which the view shows on the right.
struct Expression {
    float jawOpen;          // degrees
    float jawShift;         // sideways, units
    float jawForward;
    float pucker, wide, press, tuck, lowerOut;
    float smile[2], frown[2], sneer[2], lowerDown[2], upperRaise;
    float brow[2];          // up (+) or down (-)
    float squint[2], eyeWide[2];
    float cheek[2];         // puff (+) or suck (-)
    float lookYaw, lookPitch;   // degrees
    float headYaw, headPitch;   // degrees
    float tongue;           // tongue tip forward and up
};

// How much of the jaw's motion point i follows.
float JawWeight(const HeadLayout& L, const PointInfo& info, Vec3f p)
{
    switch (info.part) {
    case PartLowerTeeth: return 1.0f;
    case PartBag: return info.bagLower;
    case PartSkin: {
        const float inside = info.lower ? 1.0f : 0.0f;
        const float outside = Smooth(L.mouthY + 0.05f, L.mouthY - 0.16f, p.y);
        const float vertical = inside + (outside - inside) * Smooth(MouthHalfWidth * 0.8f, MouthHalfWidth * 1.6f, std::fabs(p.x));
        const float front = Smooth(-0.35f, 0.3f, p.z);
        const float neck = 1.0f - Smooth(-0.85f, -1.1f, p.y);
        return vertical * front * neck;
    }
    default: return 0.0f;
    }
}

Vec3f ApplyExpression(const HeadLayout& L, const PointInfo& info, Vec3f p, const Expression& e)
{
    Vec3f d{0, 0, 0};
    const bool skin = info.part == PartSkin;
    const float ax = std::fabs(p.x);
    const int side = p.x > 0 ? 1 : 0;
    const float front = Smooth(0.2f, 0.55f, p.z);

    if (skin || info.part == PartBag) {
        // The lips and the skin around the mouth.
        const float lips = Bump(p.x, p.y - L.mouthY, 0.22f, 0.1f) * front;
        const float upper = info.lower ? 0.0f : 1.0f;
        const float lower = 1.0f - upper;
        const float corner = Bump(ax - MouthHalfWidth, p.y - L.mouthY, 0.09f, 0.09f) * front;
        d.x += -p.x * 0.4f * e.pucker * lips + p.x * 0.3f * e.wide * Bump(ax - MouthHalfWidth, p.y - L.mouthY, 0.12f, 0.1f) * front;
        d.z += 0.1f * e.pucker * lips - 0.03f * e.wide * corner;
        d.y += (L.mouthY - p.y) * 0.45f * e.press * lips;
        d.z -= 0.025f * e.press * lips;
        d.y += 0.04f * e.tuck * lower * lips;
        d.z -= 0.07f * e.tuck * lower * lips;
        d.z += 0.05f * e.lowerOut * lower * lips;
        d.y += 0.035f * e.upperRaise * upper * lips;
        for (int s = 0; s < 2; s++) {
            if (side != s) continue;
            const float c = corner, sign = s ? 1.0f : -1.0f;
            d.y += 0.07f * e.smile[s] * c - 0.07f * e.frown[s] * c;
            d.x += sign * 0.035f * e.smile[s] * c;
            d.z -= 0.035f * e.smile[s] * c;
            const float cheek = Bump(ax - 0.3f, p.y + 0.2f, 0.12f, 0.12f) * front;
            d.y += 0.035f * e.smile[s] * cheek;
            d.z += 0.02f * e.smile[s] * cheek;
            const float half = Bump(ax - 0.09f, p.y - L.mouthY, 0.1f, 0.1f) * front;
            d.y += 0.05f * e.sneer[s] * upper * half + 0.02f * e.sneer[s] * Bump(ax - 0.07f, p.y + 0.16f, 0.05f, 0.05f);
            d.y -= 0.05f * e.lowerDown[s] * lower * half;
            const float puff = Bump(ax - 0.33f, p.y - (L.mouthY + 0.06f), 0.11f, 0.13f) * Smooth(-0.2f, 0.3f, p.z);
            d.x += sign * 0.06f * e.cheek[s] * puff;
            d.z += 0.03f * e.cheek[s] * puff;
        }
        // The tongue: the front of the mouth floor.
        if (info.part == PartBag) {
            const float tip = info.bagLower * Smooth(L.mouthZ - 0.25f, L.mouthZ - 0.05f, p.z);
            d.z += 0.06f * e.tongue * tip;
            d.y += 0.05f * e.tongue * tip;
        }
    }
    if (skin) {
        // Brows and the lids around the eyes.
        for (int s = 0; s < 2; s++) {
            if (side != s) continue;
            const float brow = Bump(ax - 0.25f, p.y - 0.3f, 0.14f, 0.08f) * front;
            d.y += 0.06f * e.brow[s] * brow;
            if (e.brow[s] < 0) {
                d.z -= 0.015f * e.brow[s] * brow;
                d.x -= (s ? 1.0f : -1.0f) * 0.02f * e.brow[s] * brow * Smooth(0.35f, 0.1f, ax);
            }
            const float lowerLid = Bump(ax - EyeX, p.y - (EyeY - 0.1f), 0.1f, 0.05f) * front;
            const float upperLid = Bump(ax - EyeX, p.y - (EyeY + 0.1f), 0.1f, 0.05f) * front;
            d.y += 0.035f * e.squint[s] * lowerLid - 0.035f * e.squint[s] * upperLid;
            d.z += 0.02f * e.squint[s] * lowerLid;
            d.y += 0.03f * e.eyeWide[s] * upperLid - 0.015f * e.eyeWide[s] * lowerLid;
        }
    }
    if (info.part == PartEye && (e.lookYaw != 0 || e.lookPitch != 0)) {
        const Vec3f c = L.eyeCentre[info.side > 0];
        Vec3f q = RotateY(p, c.x, c.z, e.lookYaw * Pi / 180);
        q = RotateX(q, c.y, c.z, -e.lookPitch * Pi / 180);
        d = Add(d, Sub(q, p));
    }

    // The jaw turns about a hinge in front of the ears.
    Vec3f q = Add(p, d);
    const float jaw = JawWeight(L, info, p);
    if (jaw > 0) {
        const Vec3f opened = RotateX(q, -0.05f, 0.0f, e.jawOpen * Pi / 180);
        q = Add(q, Scale(Add(Sub(opened, q), Vec3f{e.jawShift, 0, e.jawForward}), jaw));
    }
    // The head turns on the neck, whose base stays put.
    if (e.headYaw != 0 || e.headPitch != 0) {
        const float w = Smooth(-1.25f, -0.75f, p.y);
        Vec3f t = RotateY(q, 0, -0.12f, e.headYaw * Pi / 180);
        t = RotateX(t, -1.0f, -0.12f, -e.headPitch * Pi / 180);
        q = Add(q, Scale(Sub(t, q), w));
    }
    return q;
}

Expression PoseExpression(int pose)
{
    Expression e{};
    if (pose >= 1 && pose <= 32) {
        // Pad groups: link 0 upper right (+x, up), 1 upper left, 2 lower
        // right, 3 lower left, so that the pad's middle of each edge blends
        // the two corners of that edge.
        const int group = (pose - 1) / 4 + 1, corner = (pose - 1) % 4;
        const int s = corner == 0 || corner == 2 ? 1 : 0;     // +x side on the right
        const bool up = corner < 2;
        const float sign = s ? 1.0f : -1.0f;
        switch (group) {
        case 1: e.brow[s] = up ? 1.0f : -1.0f; break;                         // brows
        case 2: e.lookYaw = 28 * sign, e.lookPitch = up ? 18.0f : -18.0f; break;   // eyes look
        case 3: (up ? e.eyeWide[s] : e.squint[s]) = 1.0f; break;              // lids
        case 4: (up ? e.smile[s] : e.frown[s]) = 1.0f; break;                 // smile, frown
        case 5: e.jawShift = 0.06f * sign, e.jawOpen = up ? 0.0f : 16.0f; break;  // jaw
        case 6: (up ? e.sneer[s] : e.lowerDown[s]) = 1.0f; break;             // lips
        case 7:                                                              // mouth
            if (corner == 0) e.wide = 1;
            else if (corner == 1) e.pucker = 1;
            else if (corner == 2) e.wide = 0.7f, e.lowerDown[0] = e.lowerDown[1] = 0.8f, e.jawOpen = 4;
            else e.lowerOut = 1, e.pucker = 0.4f, e.frown[0] = e.frown[1] = 0.3f;
            break;
        case 8: e.headYaw = 18 * sign, e.headPitch = up ? 10.0f : -10.0f; break;  // head
        }
        return e;
    }
    switch (pose) {
    case 33: e.jawOpen = 10; e.upperRaise = 0.2f; break;                          // AH
    case 34: e.jawOpen = 7; e.wide = 0.3f; break;                                // A
    case 35: e.pucker = 1.0f; e.jawOpen = 4; break;                               // OO/W
    case 36: e.jawOpen = 8; e.pucker = 0.6f; break;                              // OH
    case 37: e.jawOpen = 4; e.wide = 1.0f; e.smile[0] = e.smile[1] = 0.25f; e.upperRaise = 0.3f; break;  // EE/YY
    case 38: e.jawOpen = 3; e.wide = 0.3f; e.upperRaise = 0.3f; break;            // TT
    case 39: e.jawOpen = 5; e.tongue = 1.0f; e.upperRaise = 0.3f; break;          // TH
    case 40: e.jawOpen = 1.5f; e.wide = 0.6f; e.upperRaise = 0.5f; e.lowerDown[0] = e.lowerDown[1] = 0.5f; break;  // SS
    case 41: e.jawOpen = 5; e.wide = 0.2f; break;                                 // KK/JJ
    case 42: e.jawOpen = 3; e.pucker = 0.45f; e.upperRaise = 0.2f; break;         // RR
    case 43: e.press = 0.6f; break;                                               // MM
    case 44: e.jawOpen = 3; e.wide = 0.15f; break;                                // NN
    case 45: e.jawOpen = 17; e.wide = 0.2f; e.upperRaise = 0.3f; break;           // BIG AH
    case 46: e.jawOpen = 4; e.tuck = 1.0f; e.upperRaise = 0.5f; break;            // VV/FF
    case 47: e.press = 1.0f; e.lowerOut = 0.3f; e.cheek[0] = e.cheek[1] = 0.3f; break;  // PP/BB
    case 48: e.jawOpen = 6; e.wide = 0.5f; break;                                 // EH/A
    case 49: e.jawOpen = 5; e.tongue = 0.6f; e.wide = 0.2f; break;                // LL
    case 50: e.smile[0] = e.smile[1] = 0.7f; e.jawOpen = 2; break;                // Spare: a smile
    }
    return e;
}

HeadLayout& CachedLayout(const PolygonMesh& mesh)
{
    // The layout belongs to the last head built; a pose of another mesh
    // rebuilds it.
    static PolygonMesh built;
    static HeadLayout layout;
    if (built.points.empty() || built.points.size() != mesh.points.size()) layout = BuildHead(built);
    return layout;
}

}  // namespace

void BuildDemoHead(PolygonMesh& mesh)
{
    BuildHead(mesh);
    for (Vec3f& p : mesh.points) p = TurnToLightWave(p);
}

void BuildDemoPose(const PolygonMesh& mesh, int pose, std::vector<Vec3f>& points)
{
    const HeadLayout& layout = CachedLayout(mesh);
    const Expression e = PoseExpression(pose);
    points.resize(mesh.points.size());
    for (size_t i = 0; i < mesh.points.size(); i++) {
        const Vec3f built = TurnToLightWave(mesh.points[i]);   // the half turn is its own inverse
        points[i] = TurnToLightWave(ApplyExpression(layout, layout.info[i], built, e));
    }
}
