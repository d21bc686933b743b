#include "formats/gltf_export.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "anim/evaluate.h"
#include "anim/pose_table.h"
#include "base/file_io.h"
#include "base/frames.h"
#include "base/reasons.h"
#include "base/version.h"
#include "formats/gltf_library.h"
#include "mesh/mesh_store.h"

// [SECTION] The binary buffer's layout
// [SECTION] Geometry: points, triangles, targets
// [SECTION] Writing
// [SECTION] The animation

namespace {

// [SECTION] The binary buffer's layout
//
// Every accessor has a view of its own, so no view needs a stride, and every
// view starts on four bytes, which is all any component type needs.

struct Layout {
    tinygltf::Model& model;
    size_t size = 0;

    explicit Layout(tinygltf::Model& m) : model(m) {}

    // A view of bytes bytes at the end of the buffer; target 0 for data that
    // is not drawn from directly (sparse parts, animation).
    int View(size_t bytes, int target)
    {
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = size;
        view.byteLength = bytes;
        view.target = target;
        size += (bytes + 3) & ~(size_t)3;
        model.bufferViews.push_back(view);
        return (int)model.bufferViews.size() - 1;
    }

    int Accessor(int view, int componentType, int type, size_t count)
    {
        tinygltf::Accessor a;
        a.bufferView = view;
        a.componentType = componentType;
        a.type = type;
        a.count = count;
        model.accessors.push_back(a);
        return (int)model.accessors.size() - 1;
    }

    uint8_t* At(int view) { return model.buffers[0].data.data() + model.bufferViews[(size_t)view].byteOffset; }
};

void SetBox(tinygltf::Accessor& a, const Vec3f& lo, const Vec3f& hi)
{
    a.minValues = {lo.x, lo.y, lo.z};
    a.maxValues = {hi.x, hi.y, hi.z};
}

// [SECTION] Geometry: points, triangles, targets

// The head in glTF's space.
inline Vec3f Mirrored(const Vec3f& p) { return Vec3f{p.x, p.y, -p.z}; }

// Per vertex, 1 where frame evaluation ever moves it (its group is animated).
std::vector<uint8_t> AnimatedPoints()
{
    std::vector<uint8_t> animated((size_t)vertexCount);
    for (int32_t v = 0; v < vertexCount; v++) {
        const uint32_t g = (uint32_t)vertexGroup[(size_t)v];
        animated[(size_t)v] = g < MaxGroups && groupAnimated[g] != 0;
    }
    return animated;
}

// Fans, one triangle list per surface. The fan runs backwards: reversing the
// order is what keeps the front faces in front once z is mirrored. A
// triangle that repeats a point has no area and is left out.
std::vector<std::vector<uint32_t>> Triangulate()
{
    std::vector<std::vector<uint32_t>> bySurface;
    for (int32_t f = 0; f < faceCount; f++) {
        const int32_t s = faceStart[(size_t)f], e = faceEnd[(size_t)f];
        if (e - s < 3) continue;
        const uint32_t surface = (uint32_t)std::max(faceSurface[(size_t)f], 0);
        if (surface >= bySurface.size()) bySurface.resize(surface + 1);
        std::vector<uint32_t>& list = bySurface[surface];
        const uint32_t a = (uint32_t)faceIndices[(size_t)s];
        for (int32_t k = s + 1; k + 1 < e; k++) {
            const uint32_t b = (uint32_t)faceIndices[(size_t)k + 1], c = (uint32_t)faceIndices[(size_t)k];
            if (a == b || b == c || a == c) continue;
            list.insert(list.end(), {a, b, c});
        }
    }
    return bySurface;
}

struct Target {
    int pose;
    int32_t moving;   // points the pose moves
    bool sparse;
};

// x * 0 is 0 for every finite x and NaN otherwise, without a branch.
inline bool AllFinite(const Vec3f& p) { return p.x * 0.0f + p.y * 0.0f + p.z * 0.0f == 0.0f; }

// The points of p that differ from the neutral n among the animated ones,
// and whether every coordinate of p is finite. Four points (three vectors of
// four floats) at a time where the processor has SSE2: this and FillTarget
// are most of the export's work on a big head.
int32_t CountMoving(const Vec3f* p, const Vec3f* n, const uint8_t* animated, int32_t count, bool* finite)
{
    int32_t moving = 0, v = 0;
    bool allFinite = true;
#if defined(__SSE2__)
    const float* a = &p[0].x;
    const float* b = &n[0].x;
    const __m128 zero = _mm_setzero_ps();
    __m128 bad = zero;
    for (; v + 4 <= count; v += 4, a += 12, b += 12) {
        const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4), a2 = _mm_loadu_ps(a + 8);
        // Bits x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3: point k owns bits 3k..3k+2.
        const int bits = _mm_movemask_ps(_mm_cmpneq_ps(a0, _mm_loadu_ps(b))) |
                         _mm_movemask_ps(_mm_cmpneq_ps(a1, _mm_loadu_ps(b + 4))) << 4 |
                         _mm_movemask_ps(_mm_cmpneq_ps(a2, _mm_loadu_ps(b + 8))) << 8;
        moving += ((bits & 07) != 0) & animated[v];
        moving += ((bits & 070) != 0) & animated[v + 1];
        moving += ((bits & 0700) != 0) & animated[v + 2];
        moving += ((bits & 07000) != 0) & animated[v + 3];
        // x * 0 is NaN exactly where x is not finite.
        const __m128 z0 = _mm_mul_ps(a0, zero), z1 = _mm_mul_ps(a1, zero), z2 = _mm_mul_ps(a2, zero);
        bad = _mm_or_ps(bad, _mm_or_ps(_mm_cmpunord_ps(z0, z1), _mm_cmpunord_ps(z2, z2)));
    }
    allFinite = _mm_movemask_ps(bad) == 0;
#endif
    for (; v < count; v++) {
        const int moves = (p[v].x != n[v].x) | (p[v].y != n[v].y) | (p[v].z != n[v].z);
        moving += moves & animated[v];
        allFinite &= AllFinite(p[v]);
    }
    *finite = allFinite;
    return moving;
}

// The poses that move the head, in pose order, each stored the smaller way:
// every point, or only the points it moves with their numbers. One pass over
// each pose, which also finds a point that is not a number (returned in
// badPose and badPoint; the targets are then of no use).
std::vector<Target> FindTargets(const uint8_t* animated, size_t indexSize, int* badPose, int32_t* badPoint)
{
    std::vector<Target> targets;
    const Vec3f* n = neutral.data();
    *badPose = 0;
    for (int pose = 1; pose <= LastPose; pose++) {
        const Vec3f* p = PoseSlot(pose);
        bool finite = true;
        const int32_t moving = CountMoving(p, n, animated, vertexCount, &finite);
        if (!finite) {
            for (int32_t v = 0; v < vertexCount; v++)
                if (!AllFinite(p[v])) {
                    *badPose = pose;
                    *badPoint = v;
                    return targets;
                }
        }
        if (moving == 0) continue;
        const bool sparse = (size_t)moving * (indexSize + sizeof(Vec3f)) < (size_t)vertexCount * sizeof(Vec3f);
        targets.push_back({pose, moving, sparse});
    }
    return targets;
}

// Writes the target's points (all of them, or the moving ones and their
// numbers) and gives its accessor the box of the whole displacement field.
// A sparse target's other points are zero, and so are a dense target's
// still points: the box always holds zero.
void FillTarget(Layout& layout, const Target& t, const uint8_t* animated, int valuesView, int indexView,
                size_t indexSize, tinygltf::Accessor& accessor)
{
    const Vec3f* p = PoseSlot(t.pose);
    const Vec3f* n = neutral.data();
    Vec3f* out = reinterpret_cast<Vec3f*>(layout.At(valuesView));
    float loX = 0, loY = 0, loZ = 0, hiX = 0, hiY = 0, hiZ = 0;
    if (!t.sparse) {
        int32_t v = 0;
#if defined(__SSE2__)
        const float* a = &p[0].x;
        const float* b = &n[0].x;
        float* o = &out[0].x;
        __m128 lo0 = _mm_setzero_ps(), lo1 = lo0, lo2 = lo0, hi0 = lo0, hi1 = lo0, hi2 = lo0;
        for (; v + 4 <= vertexCount; v += 4, a += 12, b += 12, o += 12) {
            // Per coordinate: 1 to keep, -1 to mirror z, 0 for a point that never moves.
            const float k0 = animated[v], k1 = animated[v + 1], k2 = animated[v + 2], k3 = animated[v + 3];
            const __m128 d0 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(a), _mm_loadu_ps(b)), _mm_setr_ps(k0, k0, -k0, k1));
            const __m128 d1 =
                _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(a + 4), _mm_loadu_ps(b + 4)), _mm_setr_ps(k1, -k1, k2, k2));
            const __m128 d2 =
                _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(a + 8), _mm_loadu_ps(b + 8)), _mm_setr_ps(-k2, k3, k3, -k3));
            _mm_storeu_ps(o, d0);
            _mm_storeu_ps(o + 4, d1);
            _mm_storeu_ps(o + 8, d2);
            lo0 = _mm_min_ps(lo0, d0), lo1 = _mm_min_ps(lo1, d1), lo2 = _mm_min_ps(lo2, d2);
            hi0 = _mm_max_ps(hi0, d0), hi1 = _mm_max_ps(hi1, d1), hi2 = _mm_max_ps(hi2, d2);
        }
        // Lanes: x y z x | y z x y | z x y z.
        float l[12], h[12];
        _mm_storeu_ps(l, lo0), _mm_storeu_ps(l + 4, lo1), _mm_storeu_ps(l + 8, lo2);
        _mm_storeu_ps(h, hi0), _mm_storeu_ps(h + 4, hi1), _mm_storeu_ps(h + 8, hi2);
        for (int k = 0; k < 12; k++) {
            float& lo = k % 3 == 0 ? loX : k % 3 == 1 ? loY : loZ;
            float& hi = k % 3 == 0 ? hiX : k % 3 == 1 ? hiY : hiZ;
            lo = std::min(lo, l[k]), hi = std::max(hi, h[k]);
        }
#endif
        for (; v < vertexCount; v++) {
            const float keep = animated[v] ? 1.0f : 0.0f;
            const float x = (p[v].x - n[v].x) * keep, y = (p[v].y - n[v].y) * keep, z = (n[v].z - p[v].z) * keep;
            out[v] = Vec3f{x, y, z};
            loX = std::min(loX, x), loY = std::min(loY, y), loZ = std::min(loZ, z);
            hiX = std::max(hiX, x), hiY = std::max(hiY, y), hiZ = std::max(hiZ, z);
        }
    } else {
        uint8_t* index = layout.At(indexView);
        int32_t written = 0;
        for (int32_t v = 0; v < vertexCount; v++) {
            if (!animated[v] || (p[v].x == n[v].x && p[v].y == n[v].y && p[v].z == n[v].z)) continue;
            const float x = p[v].x - n[v].x, y = p[v].y - n[v].y, z = n[v].z - p[v].z;
            if (indexSize == 2) {
                const uint16_t i = (uint16_t)v;
                memcpy(index + (size_t)written * 2, &i, 2);
            } else {
                const uint32_t i = (uint32_t)v;
                memcpy(index + (size_t)written * 4, &i, 4);
            }
            out[written++] = Vec3f{x, y, z};
            loX = std::min(loX, x), loY = std::min(loY, y), loZ = std::min(loZ, z);
            hiX = std::max(hiX, x), hiY = std::max(hiY, y), hiZ = std::max(hiZ, z);
        }
    }
    SetBox(accessor, Vec3f{loX, loY, loZ}, Vec3f{hiX, hiY, hiZ});
}

// [SECTION] Writing

// A stream straight into the temporary file: the buffer is tens of
// megabytes for a big head and is not copied once more on its way out.
class DescriptorStream : public std::streambuf {
public:
    explicit DescriptorStream(int descriptor) : fd(descriptor) { setp(buffer, buffer + sizeof buffer); }
    int error = 0;
    uint64_t written = 0;

    bool Flush()
    {
        const size_t n = (size_t)(pptr() - pbase());
        setp(buffer, buffer + sizeof buffer);
        return Raw(buffer, n);
    }

protected:
    int_type overflow(int_type c) override
    {
        if (!Flush()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        if ((size_t)n >= sizeof buffer) {
            if (!Flush() || !Raw(s, (size_t)n)) return 0;
            return n;
        }
        std::streamsize done = 0;
        while (done < n) {
            if (pptr() == epptr() && !Flush()) return done;
            const std::streamsize room = epptr() - pptr();
            const std::streamsize part = std::min(room, n - done);
            memcpy(pptr(), s + done, (size_t)part);
            pbump((int)part);
            done += part;
        }
        return n;
    }

    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Raw(const char* data, size_t n)
    {
        while (n > 0 && !error) {
            const ssize_t w = write(fd, data, n);
            if (w < 0) {
                if (errno != EINTR) error = errno;
                continue;
            }
            data += w;
            n -= (size_t)w;
            written += (uint64_t)w;
        }
        return !error;
    }

    int fd;
    char buffer[1 << 16];
};

struct Output {
    const tinygltf::Model* model;
    uint64_t bytes;
};

int WriteGlb(int fd, void* context)
{
    Output& out = *static_cast<Output*>(context);
    DescriptorStream stream(fd);
    std::ostream os(&stream);
    tinygltf::TinyGLTF gltf;
    const bool ok = gltf.WriteGltfSceneToStream(out.model, os, false, true);
    if (!stream.Flush() && !stream.error) stream.error = EIO;
    out.bytes = stream.written;
    if (stream.error) return stream.error;
    return ok && os.good() ? 0 : EIO;
}

}  // namespace

bool SaveGltfAnimation(const char* fileName, GltfInterpolation interpolation, GltfFigures* figures, char* why,
                       size_t whySize)
{
    GltfFigures none = {};
    GltfFigures& fig = figures ? *figures : none;
    fig = GltfFigures{};
    if (vertexCount <= 0) {
        SayWhy(why, whySize, "Can't save %s: no model is loaded", fileName);
        return false;
    }
    const int32_t start = FrameRange.startFrame, end = FrameRange.endFrame;
    if (end < start || start < 0 || end > MaxFrame) {
        SayWhy(why, whySize, "Can't save %s: the frame range %d to %d holds no frame to write", fileName, start, end);
        return false;
    }
    for (int32_t v = 0; v < vertexCount; v++)
        if (!AllFinite(neutral[(size_t)v])) {
            SayWhy(why, whySize, "Can't save %s: point %d of the neutral is not a finite number", fileName, v);
            return false;
        }
    const std::vector<std::vector<uint32_t>> triangles = Triangulate();
    size_t triangleIndices = 0;
    for (const auto& list : triangles) triangleIndices += list.size();
    if (triangleIndices == 0) {
        SayWhy(why, whySize, "Can't save %s: the model has no polygon of three or more points", fileName);
        return false;
    }

    // Index 65535 is the restart value that glTF forbids in 16-bit lists.
    const bool shortIndices = vertexCount <= 65535;
    const size_t indexSize = shortIndices ? 2 : 4;
    const int indexType = shortIndices ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    const std::vector<uint8_t> animated = AnimatedPoints();
    int badPose = 0;
    int32_t badPoint = 0;
    const std::vector<Target> targets = FindTargets(animated.data(), indexSize, &badPose, &badPoint);
    if (badPose) {
        SayWhy(why, whySize, "Can't save %s: point %d of pose %s is not a finite number", fileName, badPoint,
               PoseLabel(badPose));
        return false;
    }
    const int32_t frames = end - start + 1;
    const size_t T = targets.size();

    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = TavrinTitle;
    model.buffers.resize(1);
    Layout layout(model);
    const size_t V = (size_t)vertexCount;

    // The plan of the buffer first, so its bytes are allocated once.
    const int baseView = layout.View(V * sizeof(Vec3f), TINYGLTF_TARGET_ARRAY_BUFFER);
    const int baseAccessor = layout.Accessor(baseView, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, V);
    std::vector<int> indexViews(triangles.size(), -1);
    for (size_t s = 0; s < triangles.size(); s++)
        if (!triangles[s].empty())
            indexViews[s] = layout.View(triangles[s].size() * indexSize, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
    std::vector<int> targetAccessors(T), valueViews(T), sparseIndexViews(T, -1);
    for (size_t t = 0; t < T; t++) {
        const Target& target = targets[t];
        if (target.sparse) {
            sparseIndexViews[t] = layout.View((size_t)target.moving * indexSize, 0);
            valueViews[t] = layout.View((size_t)target.moving * sizeof(Vec3f), 0);
            targetAccessors[t] = layout.Accessor(-1, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, V);
            tinygltf::Accessor& a = model.accessors.back();
            a.sparse.isSparse = true;
            a.sparse.count = target.moving;
            a.sparse.indices.bufferView = sparseIndexViews[t];
            a.sparse.indices.byteOffset = 0;
            a.sparse.indices.componentType = indexType;
            a.sparse.values.bufferView = valueViews[t];
            a.sparse.values.byteOffset = 0;
        } else {
            valueViews[t] = layout.View(V * sizeof(Vec3f), TINYGLTF_TARGET_ARRAY_BUFFER);
            targetAccessors[t] = layout.Accessor(valueViews[t], TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, V);
        }
    }
    // With no pose that moves the head there is nothing to animate.
    const int timeView = T ? layout.View((size_t)frames * sizeof(float), 0) : -1;
    const int weightView = T ? layout.View((size_t)frames * T * sizeof(float), 0) : -1;
    const int timeAccessor =
        T ? layout.Accessor(timeView, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, (size_t)frames) : -1;
    const int weightAccessor =
        T ? layout.Accessor(weightView, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, (size_t)frames * T) : -1;
    model.buffers[0].data.resize(layout.size);

    // The neutral.
    {
        Vec3f* out = reinterpret_cast<Vec3f*>(layout.At(baseView));
        Vec3f lo = Mirrored(neutral[0]), hi = lo;
        for (size_t v = 0; v < V; v++) {
            out[v] = Mirrored(neutral[v]);
            GrowBox(lo, hi, out[v]);
        }
        SetBox(model.accessors[(size_t)baseAccessor], lo, hi);
    }

    // One material and one primitive per surface, the same points and
    // targets for all.
    for (size_t s = 0; s < triangles.size(); s++) {
        if (triangles[s].empty()) continue;
        const std::vector<uint32_t>& list = triangles[s];
        uint8_t* out = layout.At(indexViews[s]);
        uint32_t top = 0;
        for (size_t i = 0; i < list.size(); i++) {
            top = std::max(top, list[i]);
            if (shortIndices) {
                const uint16_t k = (uint16_t)list[i];
                memcpy(out + i * 2, &k, 2);
            } else {
                memcpy(out + i * 4, &list[i], 4);
            }
        }
        uint32_t bottom = top;
        for (uint32_t k : list) bottom = std::min(bottom, k);
        const int accessor = layout.Accessor(indexViews[s], indexType, TINYGLTF_TYPE_SCALAR, list.size());
        model.accessors[(size_t)accessor].minValues = {(double)bottom};
        model.accessors[(size_t)accessor].maxValues = {(double)top};

        tinygltf::Material material;
        material.name = s < (size_t)surfaceCount ? surfaceNames[s] : "surface " + std::to_string(s);
        material.pbrMetallicRoughness.baseColorFactor = {0.8, 0.8, 0.8, 1.0};
        material.pbrMetallicRoughness.metallicFactor = 0.0;
        material.pbrMetallicRoughness.roughnessFactor = 0.7;
        model.materials.push_back(material);

        tinygltf::Primitive primitive;
        primitive.attributes["POSITION"] = baseAccessor;
        primitive.indices = accessor;
        primitive.material = (int)model.materials.size() - 1;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        for (size_t t = 0; t < T; t++) primitive.targets.push_back({{"POSITION", targetAccessors[t]}});
        if (model.meshes.empty()) model.meshes.resize(1);
        model.meshes[0].primitives.push_back(primitive);
        fig.primitives++;
        fig.triangles += (int32_t)(list.size() / 3);
    }

    tinygltf::Mesh& mesh = model.meshes[0];
    mesh.name = "head";
    if (T) {
        mesh.weights.assign(T, 0.0);
        tinygltf::Value::Array names;
        for (const Target& t : targets) names.push_back(tinygltf::Value(std::string(PoseLabel(t.pose))));
        tinygltf::Value::Object extras;
        extras["targetNames"] = tinygltf::Value(names);
        mesh.extras = tinygltf::Value(extras);
    }
    for (size_t t = 0; t < T; t++) {
        FillTarget(layout, targets[t], animated.data(), valueViews[t], sparseIndexViews[t], indexSize,
                   model.accessors[(size_t)targetAccessors[t]]);
        fig.sparseTargets += targets[t].sparse;
    }

    tinygltf::Node node;
    node.name = "head";
    node.mesh = 0;
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    // [SECTION] The animation
    if (T) {
        float* times = reinterpret_cast<float*>(layout.At(timeView));
        float* out = reinterpret_cast<float*>(layout.At(weightView));
        float weights[PoseSlotCount];
        for (int32_t i = 0; i < frames; i++) {
            const int32_t f = start + i;
            times[i] = (float)((double)f / (double)FrameRate);
            FramePoseWeights(f, weights);
            for (size_t t = 0; t < T; t++) {
                // A pad sample that is not a number would make the whole file
                // invalid; the face holds the pose there instead.
                const float w = weights[targets[t].pose];
                out[(size_t)i * T + t] = std::isfinite(w) ? w : 0.0f;
            }
        }
        model.accessors[(size_t)timeAccessor].minValues = {times[0]};
        model.accessors[(size_t)timeAccessor].maxValues = {times[frames - 1]};
        // The segments and channel states belong to the frame on show.
        FramePoseWeights(FrameRange.currentFrame, weights);

        tinygltf::Animation animation;
        animation.name = "talk";
        tinygltf::AnimationSampler sampler;
        sampler.input = timeAccessor;
        sampler.output = weightAccessor;
        sampler.interpolation = interpolation == GltfStep ? "STEP" : "LINEAR";
        animation.samplers.push_back(sampler);
        tinygltf::AnimationChannel channel;
        channel.sampler = 0;
        channel.target_node = 0;
        channel.target_path = "weights";
        animation.channels.push_back(channel);
        model.animations.push_back(animation);
    }
    fig.targets = (int32_t)T;
    fig.frames = T ? frames : 0;

    Output output = {&model, 0};
    if (const int error = WriteStreamReplacing(fileName, WriteGlb, &output)) {
        SayWhy(why, whySize, "Can't save %s: %s", fileName, strerror(error));
        return false;
    }
    fig.bytes = output.bytes;
    SayWhy(why, whySize, "%s", "");
    return true;
}
