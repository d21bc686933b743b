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
// [SECTION] The animation
// [SECTION] Writing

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

bool Finite(const Vec3f& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// [SECTION] Geometry: points, triangles, targets

// The head in glTF's space.
inline Vec3f Mirrored(const Vec3f& p) { return Vec3f{p.x, p.y, -p.z}; }

// Whether frame evaluation ever moves vertex v.
inline bool Animated(int32_t v)
{
    const uint32_t g = (uint32_t)vertexGroup[(size_t)v];
    return g < MaxGroups && groupAnimated[g] != 0;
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

// The poses that move the head, in pose order, each stored the smaller way:
// every point, or only the points it moves with their numbers.
std::vector<Target> FindTargets(size_t indexSize)
{
    std::vector<Target> targets;
    const Vec3f* n = neutral.data();
    for (int pose = 1; pose <= LastPose; pose++) {
        const Vec3f* p = PoseSlot(pose);
        int32_t moving = 0;
        for (int32_t v = 0; v < vertexCount; v++)
            if (Animated(v) && (p[v].x - n[v].x != 0.0f || p[v].y - n[v].y != 0.0f || p[v].z - n[v].z != 0.0f))
                moving++;
        if (moving == 0) continue;
        const bool sparse = (size_t)moving * (indexSize + sizeof(Vec3f)) < (size_t)vertexCount * sizeof(Vec3f);
        targets.push_back({pose, moving, sparse});
    }
    return targets;
}

// Writes the target's points (all of them, or the moving ones and their
// numbers) and gives its accessor the box of the whole displacement field.
void FillTarget(Layout& layout, const Target& t, int valuesView, int indexView, size_t indexSize,
                tinygltf::Accessor& accessor)
{
    const Vec3f* p = PoseSlot(t.pose);
    const Vec3f* n = neutral.data();
    Vec3f* out = reinterpret_cast<Vec3f*>(layout.At(valuesView));
    uint8_t* index = t.sparse ? layout.At(indexView) : nullptr;
    Vec3f lo{0, 0, 0}, hi{0, 0, 0};
    bool first = true;
    int32_t written = 0;
    for (int32_t v = 0; v < vertexCount; v++) {
        Vec3f d{0, 0, 0};
        if (Animated(v)) d = Mirrored(Vec3f{p[v].x - n[v].x, p[v].y - n[v].y, p[v].z - n[v].z});
        const bool moves = d.x != 0.0f || d.y != 0.0f || d.z != 0.0f;
        if (t.sparse && !moves) continue;
        if (first) lo = hi = d, first = false;
        else GrowBox(lo, hi, d);
        if (t.sparse) {
            if (indexSize == 2) {
                const uint16_t i = (uint16_t)v;
                memcpy(index + (size_t)written * 2, &i, 2);
            } else {
                const uint32_t i = (uint32_t)v;
                memcpy(index + (size_t)written * 4, &i, 4);
            }
        }
        out[written++] = d;
    }
    // Points a sparse target leaves alone are zero, and the box holds them.
    if (t.sparse && t.moving < vertexCount) {
        GrowBox(lo, hi, Vec3f{0, 0, 0});
    }
    SetBox(accessor, lo, hi);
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
        if (!Finite(neutral[(size_t)v])) {
            SayWhy(why, whySize, "Can't save %s: point %d of the neutral is not a finite number", fileName, v);
            return false;
        }
    for (int pose = 1; pose <= LastPose; pose++) {
        const Vec3f* p = PoseSlot(pose);
        for (int32_t v = 0; v < vertexCount; v++)
            if (!Finite(p[v])) {
                SayWhy(why, whySize, "Can't save %s: point %d of pose %s is not a finite number", fileName, v,
                       PoseLabel(pose));
                return false;
            }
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
    const std::vector<Target> targets = FindTargets(indexSize);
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
        FillTarget(layout, targets[t], valueViews[t], sparseIndexViews[t], indexSize,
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
