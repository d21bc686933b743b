#include "core/formats/gltf_export.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include "core/anim/evaluate.h"
#include "core/anim/pose_table.h"
#include "core/base/cp1252.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/base/version.h"
#include "core/formats/gltf_library.h"
#include "core/mesh/mesh_store.h"

// [SECTION] Names
// [SECTION] The binary buffer
// [SECTION] Geometry: points, triangles, targets
// [SECTION] Writing
// [SECTION] SaveGltfAnimation and GltfAnimationBytes

// [SECTION] Names

// The length of the UTF-8 character at name[i], or 0 when the bytes there
// are none (overlong forms and surrogates included); cut is set when they
// begin one that the end of name cuts short.
static size_t Utf8Length(std::string_view name, size_t i, bool* cut)
{
    const uint8_t c = (uint8_t)name[i];
    if (c < 0x80) return 1;
    size_t length;
    uint8_t low = 0x80, high = 0xBF;   // of the second byte
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
        length = 3, low = c == 0xE0 ? 0xA0 : 0x80, high = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
        length = 4, low = c == 0xF0 ? 0x90 : 0x80, high = c == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    for (size_t k = 1; k < length; k++) {
        if (i + k >= name.size()) {
            *cut = true;
            return 0;
        }
        const uint8_t next = (uint8_t)name[i + k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

static void AppendUtf8(std::string& out, unsigned u)
{
    if (u < 0x80) {
        out += (char)u;
    } else if (u < 0x800) {
        out += (char)(0xC0 | u >> 6);
        out += (char)(0x80 | (u & 0x3F));
    } else {
        out += (char)(0xE0 | u >> 12);
        out += (char)(0x80 | (u >> 6 & 0x3F));
        out += (char)(0x80 | (u & 0x3F));
    }
}

std::string Utf8OfModelName(std::string_view name, bool cutShort)
{
    size_t valid = 0;
    bool cut = false;
    while (valid < name.size()) {
        const size_t length = Utf8Length(name, valid, &cut);
        if (length == 0) break;
        valid += length;
    }
    if (valid == name.size() || (cut && cutShort)) return std::string(name.substr(0, valid));
    std::string out;
    for (const char c : name) {
        const unsigned u = UnicodeOfCp1252((uint8_t)c);
        AppendUtf8(out, u ? u : 0xFFFD);
    }
    return out;
}

namespace {

// [SECTION] The binary buffer
//
// The buffer is appended to view by view, in file order, into room reserved
// once: each part is copied in while it is still in the cache, and no byte is
// zeroed first. Every accessor has a view of its own, so no view needs a
// stride; views start on four bytes, which is all any component type needs.

struct Buffer {
    tinygltf::Model& model;
    std::vector<unsigned char>& data;

    explicit Buffer(tinygltf::Model& m) : model(m), data(m.buffers[0].data) {}

    // A new view holding bytes; target 0 for data that is not drawn from
    // directly (sparse parts, animation).
    int Append(const void* bytes, size_t size, int target)
    {
        const size_t offset = data.size();
        const uint8_t* p = static_cast<const uint8_t*>(bytes);
        data.insert(data.end(), p, p + size);
        return Claim(offset, size, target);
    }

    // The size bytes from offset on, which were put at the end of the
    // buffer already, as a new view.
    int Claim(size_t offset, size_t size, int target)
    {
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = offset;
        view.byteLength = size;
        view.target = target;
        data.resize((offset + size + 3) & ~(size_t)3);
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
};

void SetBox(tinygltf::Accessor& a, const Vec3f& lo, const Vec3f& hi)
{
    a.minValues = {lo.x, lo.y, lo.z};
    a.maxValues = {hi.x, hi.y, hi.z};
}

// [SECTION] Geometry: points, triangles, targets

// The head in glTF's space.
inline Vec3f Mirrored(const Vec3f& p) { return Vec3f{p.x, p.y, -p.z}; }

// x * 0 is 0 for every finite x and NaN otherwise, without a branch.
inline bool AllFinite(const Vec3f& p) { return p.x * 0.0f + p.y * 0.0f + p.z * 0.0f == 0.0f; }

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
    // Room first, from the polygons' sizes: the lists are then filled without moving.
    std::vector<size_t> room;
    for (int32_t f = 0; f < faceCount; f++) {
        const int32_t n = faceEnd[(size_t)f] - faceStart[(size_t)f];
        if (n < 3) continue;
        const uint32_t surface = (uint32_t)std::max(faceSurface[(size_t)f], 0);
        if (surface >= room.size()) room.resize(surface + 1);
        room[surface] += 3 * (size_t)(n - 2);
    }
    std::vector<std::vector<uint32_t>> bySurface(room.size());
    for (size_t s = 0; s < room.size(); s++) bySurface[s].reserve(room[s]);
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

// A run of count points of a pose as a target, in glTF's space: out[v] = pose -
// neutral, mirrored, and zero for a point that frame evaluation never moves.
// Returns the points that move; box grows to hold every coordinate of out,
// and finite says whether every one is a number. Four points (three vectors
// of four floats) at a time where the processor has SSE2: on a big head this
// is most of the export's work.
int32_t PoseTarget(const Vec3f* p, const Vec3f* n, const uint8_t* animated, int32_t count, Vec3f* out, Vec3f box[2],
                   bool* finite)
{
    int32_t moving = 0, v = 0;
    bool allFinite = true;
    float loX = box[0].x, loY = box[0].y, loZ = box[0].z, hiX = box[1].x, hiY = box[1].y, hiZ = box[1].z;
#if defined(__SSE2__)
    const float* a = &p[0].x;
    const float* b = &n[0].x;
    float* o = &out[0].x;
    const __m128 zero = _mm_setzero_ps(), inf = _mm_set1_ps(INFINITY);
    __m128 lo0 = inf, lo1 = inf, lo2 = inf;
    __m128 hi0 = _mm_sub_ps(zero, inf), hi1 = hi0, hi2 = hi0, bad = zero;
    const __m128 all0 = _mm_setr_ps(1, 1, -1, 1), all1 = _mm_setr_ps(1, -1, 1, 1), all2 = _mm_setr_ps(-1, 1, 1, -1);
    for (; v + 4 <= count; v += 4, a += 12, b += 12, o += 12) {
        // A kilobyte ahead: the poses come from memory, the neutral stays
        // in the cache.
        _mm_prefetch((const char*)(a + 256), _MM_HINT_T0);
        // Per coordinate: 1 to keep, -1 to mirror z, 0 for a point that never
        // moves; four points that all move, as nearly all do, take them ready made.
        uint32_t four;
        memcpy(&four, animated + v, 4);
        __m128 m0 = all0, m1 = all1, m2 = all2;
        if (four != 0x01010101u) {
            const float k0 = animated[v], k1 = animated[v + 1], k2 = animated[v + 2], k3 = animated[v + 3];
            m0 = _mm_setr_ps(k0, k0, -k0, k1), m1 = _mm_setr_ps(k1, -k1, k2, k2), m2 = _mm_setr_ps(-k2, k3, k3, -k3);
        }
        const __m128 d0 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(a), _mm_loadu_ps(b)), m0);
        const __m128 d1 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(a + 4), _mm_loadu_ps(b + 4)), m1);
        const __m128 d2 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(a + 8), _mm_loadu_ps(b + 8)), m2);
        _mm_storeu_ps(o, d0);
        _mm_storeu_ps(o + 4, d1);
        _mm_storeu_ps(o + 8, d2);
        // Bits x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3: point k owns bits 3k..3k+2.
        const int bits = _mm_movemask_ps(_mm_cmpneq_ps(d0, zero)) | _mm_movemask_ps(_mm_cmpneq_ps(d1, zero)) << 4 |
                         _mm_movemask_ps(_mm_cmpneq_ps(d2, zero)) << 8;
        moving += ((bits & 07) != 0) + ((bits & 070) != 0) + ((bits & 0700) != 0) + ((bits & 07000) != 0);
        lo0 = _mm_min_ps(lo0, d0), lo1 = _mm_min_ps(lo1, d1), lo2 = _mm_min_ps(lo2, d2);
        hi0 = _mm_max_ps(hi0, d0), hi1 = _mm_max_ps(hi1, d1), hi2 = _mm_max_ps(hi2, d2);
        // d * 0 is NaN exactly where d is not finite.
        const __m128 z0 = _mm_mul_ps(d0, zero), z1 = _mm_mul_ps(d1, zero), z2 = _mm_mul_ps(d2, zero);
        bad = _mm_or_ps(bad, _mm_or_ps(_mm_cmpunord_ps(z0, z1), _mm_cmpunord_ps(z2, z2)));
    }
    allFinite = _mm_movemask_ps(bad) == 0;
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
    for (; v < count; v++) {
        const float keep = animated[v] ? 1.0f : 0.0f;
        const float x = (p[v].x - n[v].x) * keep, y = (p[v].y - n[v].y) * keep, z = (n[v].z - p[v].z) * keep;
        out[v] = Vec3f{x, y, z};
        moving += (x != 0.0f) | (y != 0.0f) | (z != 0.0f);
        allFinite &= AllFinite(out[v]);
        loX = std::min(loX, x), loY = std::min(loY, y), loZ = std::min(loZ, z);
        hiX = std::max(hiX, x), hiY = std::max(hiY, y), hiZ = std::max(hiZ, z);
    }
    box[0] = Vec3f{loX, loY, loZ};
    box[1] = Vec3f{hiX, hiY, hiZ};
    *finite = allFinite;
    return moving;
}

// Points per block of a target: 24 KB, which stays in the cache.
enum { GltfBlockPoints = 2048 };

// Puts the points of target[0, count) that move (some coordinate is not 0)
// at points[gathered] on and their numbers, from first on, at numbers[gathered]
// on. Returns the new gathered. Points are written whether or not they move
// and kept only if they do, so there is no branch to mispredict; four that
// all stay, as most of a head does, are passed over at once.
int32_t GatherMoving(const Vec3f* target, int32_t count, int32_t first, Vec3f* points, uint32_t* numbers,
                     int32_t gathered)
{
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const float* f = &target[i].x;
        // Bits x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3: point k owns bits 3k..3k+2.
        const int bits = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(f), zero)) |
                         _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(f + 4), zero)) << 4 |
                         _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(f + 8), zero)) << 8;
        if (bits == 0) continue;
        for (int k = 0; k < 4; k++) {
            points[gathered] = target[i + k];
            numbers[gathered] = (uint32_t)(first + i + k);
            gathered += (bits >> (3 * k) & 7) != 0;
        }
    }
#endif
    for (; i < count; i++) {
        const Vec3f d = target[i];
        points[gathered] = d;
        numbers[gathered] = (uint32_t)(first + i);
        gathered += (d.x != 0.0f) | (d.y != 0.0f) | (d.z != 0.0f);
    }
    return gathered;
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
    tinygltf::Model* model;
    uint64_t bytes;
    char failure[256];   // what the glTF library threw, if it did
};

// The file as the library writes it, with the binary buffer written from
// where it lies: the library would first copy the whole buffer (tens of
// megabytes for a big head, every page of it new). The library makes the
// JSON with the buffer set aside, so the buffer's length reads 0 there; the
// real length goes in its place, and the two chunks are framed as the
// library frames them.
bool WriteGlbTo(Output& out, std::ostream& os)
{
    std::vector<unsigned char>& data = out.model->buffers[0].data;
    std::vector<unsigned char> aside;
    aside.swap(data);
    std::ostringstream glb;
    tinygltf::TinyGLTF gltf;
    const bool ok = gltf.WriteGltfSceneToStream(out.model, glb, false, true);
    aside.swap(data);
    // 12 bytes of header, then the JSON chunk: its length, "JSON", the text
    // padded with spaces.
    const std::string empty = glb.str();
    // The container's numbers are little-endian.
    auto little = [](const std::string& bytes, size_t at) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; k--) v = v << 8 | (uint8_t)bytes[at + (size_t)k];
        return v;
    };
    if (!ok || empty.size() < 20 || empty.size() < 20 + (size_t)little(empty, 12)) return false;
    const uint32_t chunk = little(empty, 12);
    std::string json = empty.substr(20, chunk);
    json.erase(json.find_last_not_of(' ') + 1);
    const std::string none = "\"buffers\":[{\"byteLength\":0}]";
    const size_t at = json.find(none);
    if (at == std::string::npos) return false;
    json.replace(at, none.size(), "\"buffers\":[{\"byteLength\":" + std::to_string(data.size()) + "}]");

    auto padded = [](size_t n) { return (n + 3) & ~(size_t)3; };
    const uint32_t jsonLength = (uint32_t)padded(json.size()), binLength = (uint32_t)padded(data.size());
    const uint32_t total = 12 + 8 + jsonLength + (data.empty() ? 0 : 8 + binLength);
    std::string head;
    for (uint32_t v : {0x46546c67u /* glTF */, 2u, total, jsonLength, 0x4e4f534au /* JSON */})
        for (int k = 0; k < 4; k++) head += (char)(v >> (8 * k));
    json.append(jsonLength - json.size(), ' ');
    os.write(head.data(), (std::streamsize)head.size());
    os.write(json.data(), (std::streamsize)json.size());
    if (!data.empty()) {
        std::string bin;
        for (uint32_t v : {binLength, 0x004e4942u /* BIN */})
            for (int k = 0; k < 4; k++) bin += (char)(v >> (8 * k));
        const char zeros[3] = {0, 0, 0};
        os.write(bin.data(), (std::streamsize)bin.size());
        os.write(reinterpret_cast<const char*>(data.data()), (std::streamsize)data.size());
        os.write(zeros, (std::streamsize)(binLength - data.size()));
    }
    return os.good();
}

// The library makes the JSON text on the way out, which may run out of
// memory or throw: the failure is returned, so the temporary file is removed
// like after any other.
int WriteGlb(int fd, void* context)
{
    Output& out = *static_cast<Output*>(context);
    DescriptorStream stream(fd);
    std::ostream os(&stream);
    bool ok = false;
    try {
        ok = WriteGlbTo(out, os);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    } catch (const std::exception& e) {
        snprintf(out.failure, sizeof out.failure, "%s", e.what());
        return EIO;
    } catch (...) {
        return EIO;
    }
    if (!stream.Flush() && !stream.error) stream.error = EIO;
    out.bytes = stream.written;
    if (stream.error) return stream.error;
    return ok ? 0 : EIO;
}

// Out of memory, or a library's complaint: every way the building or the
// writing can throw ends here, so no caller ever sees an exception.
bool SayException(const char* shownName, char* why, size_t whySize)
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        SayWhy(why, whySize, "Can't save %s: %s", shownName, strerror(ENOMEM));
    } catch (const std::exception& e) {
        SayWhy(why, whySize, "Can't save %s: %s", shownName, e.what());
    } catch (...) {
        SayWhy(why, whySize, "Can't save %s: an unknown failure", shownName);
    }
    return false;
}

}  // namespace

// [SECTION] SaveGltfAnimation

// The file while it is made: the head and the targets so far, with the
// scratch space every target reuses.
struct GltfDraft {
    std::string fileName;
    tinygltf::Model model;
    GltfFigures fig = {};
    bool shortIndices = true;
    size_t indexSize = 2;
    int indexType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    std::vector<uint8_t> animated;
    std::vector<int> poses;
    tinygltf::Value::Array names;
    std::vector<Vec3f> block, movingPoints;
    std::vector<uint32_t> movingNumbers;
    std::vector<uint8_t> bytes;
    int32_t sparseMost = 0;
    char failure[ReasonSize] = "";   // why the first pose that could not be a target could not
};

static GltfDraft* BeginDraft(const char* fileName, char* why, size_t whySize)
{
    if (vertexCount <= 0) {
        SayWhy(why, whySize, "Can't save %s: no model is loaded", fileName);
        return nullptr;
    }
    for (int32_t v = 0; v < vertexCount; v++)
        if (!AllFinite(neutral[(size_t)v])) {
            SayWhy(why, whySize, "Can't save %s: point %d of the neutral is not a finite number", fileName, v);
            return nullptr;
        }
    const std::vector<std::vector<uint32_t>> triangles = Triangulate();
    size_t triangleIndices = 0;
    for (const auto& list : triangles) triangleIndices += list.size();
    if (triangleIndices == 0) {
        SayWhy(why, whySize, "Can't save %s: the model has no polygon of three or more points", fileName);
        return nullptr;
    }

    std::unique_ptr<GltfDraft> draft(new GltfDraft);
    draft->fileName = fileName;
    GltfFigures& fig = draft->fig;
    // Index 65535 is the restart value that glTF forbids in 16-bit lists.
    const bool shortIndices = draft->shortIndices = vertexCount <= 65535;
    const size_t indexSize = draft->indexSize = shortIndices ? 2 : 4;
    const int indexType = draft->indexType =
        shortIndices ? TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT : TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT;
    const size_t V = (size_t)vertexCount;

    tinygltf::Model& model = draft->model;
    model.asset.version = "2.0";
    model.asset.generator = TavrinTitle;
    model.buffers.resize(1);
    Buffer buffer(model);
    // Room for the most the file can hold (every pose dense, every frame),
    // so that appending never moves what is already there; what is never
    // written is never touched.
    buffer.data.reserve(V * sizeof(Vec3f) * (1 + LastPose) + triangleIndices * indexSize + 4 * triangles.size() +
                        (size_t)(MaxFrame + 1) * (1 + LastPose) * sizeof(float) + 4 * (2 * LastPose + 3));

    // The neutral.
    std::vector<Vec3f> scratch(V);
    Vec3f lo = Mirrored(neutral[0]), hi = lo;
    for (size_t v = 0; v < V; v++) {
        scratch[v] = Mirrored(neutral[v]);
        GrowBox(lo, hi, scratch[v]);
    }
    const int baseAccessor = buffer.Accessor(buffer.Append(scratch.data(), V * sizeof(Vec3f), TINYGLTF_TARGET_ARRAY_BUFFER),
                                             TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, V);
    SetBox(model.accessors[(size_t)baseAccessor], lo, hi);

    // One material and one primitive per surface, the same points and
    // targets for all (the targets are added to them below).
    model.meshes.resize(1);
    tinygltf::Mesh& mesh = model.meshes[0];
    mesh.name = "head";
    std::vector<uint8_t>& bytes = draft->bytes;
    for (size_t s = 0; s < triangles.size(); s++) {
        if (triangles[s].empty()) continue;
        const std::vector<uint32_t>& list = triangles[s];
        bytes.resize(list.size() * indexSize);
        uint32_t top = 0, bottom = UINT32_MAX;
        for (size_t i = 0; i < list.size(); i++) {
            top = std::max(top, list[i]);
            bottom = std::min(bottom, list[i]);
            if (shortIndices) {
                const uint16_t k = (uint16_t)list[i];
                memcpy(bytes.data() + i * 2, &k, 2);
            } else {
                memcpy(bytes.data() + i * 4, &list[i], 4);
            }
        }
        const int view = buffer.Append(bytes.data(), bytes.size(), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        const int accessor = buffer.Accessor(view, indexType, TINYGLTF_TYPE_SCALAR, list.size());
        model.accessors[(size_t)accessor].minValues = {(double)bottom};
        model.accessors[(size_t)accessor].maxValues = {(double)top};

        tinygltf::Material material;
        if (s < (size_t)surfaceCount && s < MaxSurfaceNames) {
            const std::string_view name(surfaceNames[s], strnlen(surfaceNames[s], SurfaceNameSize));
            material.name = Utf8OfModelName(name, name.size() == SurfaceNameSize - 1);
        } else {
            material.name = "surface " + std::to_string(s);
        }
        material.pbrMetallicRoughness.baseColorFactor = {0.8, 0.8, 0.8, 1.0};
        material.pbrMetallicRoughness.metallicFactor = 0.0;
        material.pbrMetallicRoughness.roughnessFactor = 0.7;
        model.materials.push_back(material);

        tinygltf::Primitive primitive;
        primitive.attributes["POSITION"] = baseAccessor;
        primitive.indices = accessor;
        primitive.material = (int)model.materials.size() - 1;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        mesh.primitives.push_back(primitive);
        fig.primitives++;
        fig.triangles += (int32_t)(list.size() / 3);
    }

    // What the targets need. Each pose goes into the buffer as a dense
    // target, a block at a time from a block that stays in the cache. While
    // the pose may still be stored sparse, each block's moving points and
    // their numbers are gathered too before the block leaves the cache; a
    // sparse pose then takes the place of its dense target.
    draft->animated = AnimatedPoints();
    draft->block.resize(GltfBlockPoints);
    // The most points a sparse target holds: with more the dense one is smaller.
    draft->sparseMost = (int32_t)((V * sizeof(Vec3f) - 1) / (indexSize + sizeof(Vec3f)));
    draft->movingPoints.resize((size_t)draft->sparseMost + GltfBlockPoints);
    draft->movingNumbers.resize(draft->movingPoints.size());
    return draft.release();
}

static void AddTarget(GltfDraft* draft, int pose, const Vec3f* points)
{
    // The poses that move the head, in pose order, each stored the smaller
    // way: every point, or only the points it moves with their numbers (a
    // sparse accessor, whose other points are zero).
    tinygltf::Model& model = draft->model;
    tinygltf::Mesh& mesh = model.meshes[0];
    Buffer buffer(model);
    const size_t V = (size_t)vertexCount, indexSize = draft->indexSize;
    std::vector<Vec3f>& block = draft->block;
    std::vector<Vec3f>& movingPoints = draft->movingPoints;
    std::vector<uint32_t>& movingNumbers = draft->movingNumbers;
    std::vector<uint8_t>& bytes = draft->bytes;
    const int32_t sparseMost = draft->sparseMost;

    const size_t at = buffer.data.size();
    const uint8_t* const animated = draft->animated.data();
    // Block by block: the target of the points from first on, into block.
    auto targetBlock = [&](int32_t first, Vec3f box[2], bool* finite) {
        const int32_t count = std::min<int32_t>(GltfBlockPoints, vertexCount - first);
        return PoseTarget(points + first, neutral.data() + first, animated + first, count, block.data(), box, finite);
    };
    auto appendBlock = [&](int32_t first) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(block.data());
        buffer.data.insert(buffer.data.end(), b, b + (size_t)std::min<int32_t>(GltfBlockPoints, vertexCount - first) *
                                                    sizeof(Vec3f));
    };
    Vec3f box[2] = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    bool finite = true;
    int32_t moving = 0, gathered = 0;   // gathered is -1 once the pose is too dense to be sparse
    for (int32_t first = 0; first < vertexCount; first += GltfBlockPoints) {
        bool blockFinite = true;
        moving += targetBlock(first, box, &blockFinite);
        finite &= blockFinite;
        if (gathered < 0) {
            appendBlock(first);
            continue;
        }
        gathered = GatherMoving(block.data(), std::min<int32_t>(GltfBlockPoints, vertexCount - first), first,
                                movingPoints.data(), movingNumbers.data(), gathered);
        if (gathered <= sparseMost) continue;
        // Dense after all: the blocks before this one are made again.
        gathered = -1;
        const std::vector<Vec3f> thisBlock = block;
        for (int32_t before = 0; before < first; before += GltfBlockPoints) {
            Vec3f ignored[2];
            bool alsoIgnored;
            targetBlock(before, ignored, &alsoIgnored);
            appendBlock(before);
        }
        block = thisBlock;
        appendBlock(first);
    }
    if (!finite) {
        int32_t v = 0;
        for (int32_t first = 0; first < vertexCount && v == first; first += GltfBlockPoints) {
            Vec3f ignored[2];
            bool alsoIgnored;
            targetBlock(first, ignored, &alsoIgnored);
            while (v + 1 < vertexCount && v - first < GltfBlockPoints && AllFinite(block[(size_t)(v - first)])) v++;
        }
        SayWhy(draft->failure, sizeof draft->failure,
               "Can't save %s: point %d of pose %s is not a finite number, or too far from the neutral",
               draft->fileName.c_str(), v, PoseLabel(pose));
        buffer.data.resize(at);
        return;
    }
    if (moving == 0) {
        buffer.data.resize(at);
        return;
    }
    int accessor;
    if ((size_t)moving * (indexSize + sizeof(Vec3f)) >= V * sizeof(Vec3f)) {
        accessor = buffer.Accessor(buffer.Claim(at, V * sizeof(Vec3f), TINYGLTF_TARGET_ARRAY_BUFFER),
                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, V);
    } else {
        // Sparse, so every moving point was gathered, and nothing went into the buffer.
        const uint8_t* values = reinterpret_cast<const uint8_t*>(movingPoints.data());
        buffer.data.insert(buffer.data.end(), values, values + (size_t)moving * sizeof(Vec3f));
        bytes.resize((size_t)moving * indexSize);
        if (draft->shortIndices) {
            for (int32_t k = 0; k < moving; k++) {
                const uint16_t v = (uint16_t)movingNumbers[(size_t)k];
                memcpy(bytes.data() + (size_t)k * 2, &v, 2);
            }
        } else {
            memcpy(bytes.data(), movingNumbers.data(), (size_t)moving * 4);
        }
        const int valueView = buffer.Claim(at, (size_t)moving * sizeof(Vec3f), 0);
        const int indexView = buffer.Append(bytes.data(), bytes.size(), 0);
        accessor = buffer.Accessor(-1, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, V);
        tinygltf::Accessor& a = model.accessors.back();
        a.sparse.isSparse = true;
        a.sparse.count = moving;
        a.sparse.indices.bufferView = indexView;
        a.sparse.indices.byteOffset = 0;
        a.sparse.indices.componentType = draft->indexType;
        a.sparse.values.bufferView = valueView;
        a.sparse.values.byteOffset = 0;
        draft->fig.sparseTargets++;
    }
    SetBox(model.accessors[(size_t)accessor], box[0], box[1]);
    for (tinygltf::Primitive& primitive : mesh.primitives) primitive.targets.push_back({{"POSITION", accessor}});
    draft->poses.push_back(pose);
    draft->names.push_back(tinygltf::Value(std::string(PoseLabel(pose))));
}

void ReleaseGltfDraft(GltfDraft* draft) { delete draft; }

// The draft made whole: the node, the scene and the animation.
static bool CompleteModel(GltfDraft* draft, GltfInterpolation interpolation, GltfFigures& fig, char* why,
                          size_t whySize)
{
    const char* fileName = draft->fileName.c_str();
    const int32_t start = FrameRange.startFrame, end = FrameRange.endFrame;
    if (end < start || start < 0 || end > MaxFrame) {
        SayWhy(why, whySize, "Can't save %s: the frame range %d to %d holds no frame to write", fileName, start, end);
        return false;
    }
    if (draft->failure[0]) {
        SayWhy(why, whySize, "%s", draft->failure);
        return false;
    }
    const int32_t frames = end - start + 1;
    tinygltf::Model& model = draft->model;
    tinygltf::Mesh& mesh = model.meshes[0];
    Buffer buffer(model);
    const std::vector<int>& poses = draft->poses;
    const size_t T = poses.size();
    if (T) {
        mesh.weights.assign(T, 0.0);
        tinygltf::Value::Object extras;
        extras["targetNames"] = tinygltf::Value(draft->names);
        mesh.extras = tinygltf::Value(extras);
    }

    tinygltf::Node node;
    node.name = "head";
    node.mesh = 0;
    model.nodes.push_back(node);
    tinygltf::Scene scene;
    scene.nodes = {0};
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    // The weights of every frame. With no pose that moves the head there is
    // nothing to animate.
    if (T) {
        std::vector<float> times((size_t)frames), out((size_t)frames * T);
        float weights[PoseSlotCount];
        for (int32_t i = 0; i < frames; i++) {
            const int32_t f = start + i;
            times[(size_t)i] = (float)((double)f / (double)FrameRate);
            FramePoseWeights(f, weights);
            for (size_t t = 0; t < T; t++) {
                // A pad sample that is not a number would make the whole file
                // invalid; the face holds the pose there instead.
                const float w = weights[poses[t]];
                out[(size_t)i * T + t] = std::isfinite(w) ? w : 0.0f;
            }
        }
        // The segments and channel states belong to the frame on show.
        FramePoseWeights(FrameRange.currentFrame, weights);

        const int timeAccessor = buffer.Accessor(buffer.Append(times.data(), times.size() * sizeof(float), 0),
                                                 TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, times.size());
        model.accessors[(size_t)timeAccessor].minValues = {times.front()};
        model.accessors[(size_t)timeAccessor].maxValues = {times.back()};
        const int weightAccessor = buffer.Accessor(buffer.Append(out.data(), out.size() * sizeof(float), 0),
                                                   TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, out.size());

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
    fig = draft->fig;
    fig.targets = (int32_t)T;
    fig.frames = T ? frames : 0;
    return true;
}

GltfDraft* BeginGltfAnimation(const char* fileName, char* why, size_t whySize)
{
    try {
        return BeginDraft(fileName, why, whySize);
    } catch (...) {
        SayException(fileName, why, whySize);
        return nullptr;
    }
}

void AddGltfTarget(GltfDraft* draft, int pose, const Vec3f* points)
{
    if (!draft || draft->failure[0]) return;
    try {
        AddTarget(draft, pose, points);
    } catch (...) {
        SayException(draft->fileName.c_str(), draft->failure, sizeof draft->failure);
    }
}

bool FinishGltfAnimation(GltfDraft* draft, GltfInterpolation interpolation, GltfFigures* figures, char* why,
                         size_t whySize)
{
    const std::unique_ptr<GltfDraft> owned(draft);
    GltfFigures none = {};
    GltfFigures& fig = figures ? *figures : none;
    fig = GltfFigures{};
    const char* fileName = draft->fileName.c_str();
    try {
        if (!CompleteModel(draft, interpolation, fig, why, whySize)) return false;
        Output output = {&draft->model, 0, {}};
        if (const int error = WriteStreamReplacing(fileName, WriteGlb, &output)) {
            SayWhy(why, whySize, "Can't save %s: %s", fileName, output.failure[0] ? output.failure : strerror(error));
            return false;
        }
        fig.bytes = output.bytes;
    } catch (...) {
        return SayException(fileName, why, whySize);
    }
    SayWhy(why, whySize, "%s", "");
    return true;
}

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
    GltfDraft* draft = BeginGltfAnimation(fileName, why, whySize);
    if (!draft) return false;
    for (int pose = 1; pose <= LastPose; pose++) AddGltfTarget(draft, pose, PoseSlot(pose));
    return FinishGltfAnimation(draft, interpolation, figures, why, whySize);
}

bool GltfAnimationBytes(const char* shownName, GltfInterpolation interpolation, std::vector<uint8_t>& bytes,
                        GltfFigures* figures, char* why, size_t whySize)
{
    GltfFigures none = {};
    GltfFigures& fig = figures ? *figures : none;
    fig = GltfFigures{};
    bytes.clear();
    const int32_t start = FrameRange.startFrame, end = FrameRange.endFrame;
    if (vertexCount > 0 && (end < start || start < 0 || end > MaxFrame)) {
        SayWhy(why, whySize, "Can't save %s: the frame range %d to %d holds no frame to write", shownName, start, end);
        return false;
    }
    GltfDraft* draft = BeginGltfAnimation(shownName, why, whySize);
    if (!draft) return false;
    for (int pose = 1; pose <= LastPose; pose++) AddGltfTarget(draft, pose, PoseSlot(pose));
    const std::unique_ptr<GltfDraft> owned(draft);
    try {
        if (!CompleteModel(draft, interpolation, fig, why, whySize)) return false;
        std::ostringstream stream;
        Output output = {&draft->model, 0, {}};
        if (!WriteGlbTo(output, stream)) {
            SayWhy(why, whySize, "Can't save %s: the glTF library could not write it", shownName);
            return false;
        }
        const std::string text = std::move(stream).str();
        bytes.assign(text.begin(), text.end());
        fig.bytes = bytes.size();
    } catch (...) {
        return SayException(shownName, why, whySize);
    }
    SayWhy(why, whySize, "%s", "");
    return true;
}
