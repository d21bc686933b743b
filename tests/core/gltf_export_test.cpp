// The glTF export, read back with the glTF library: every frame rebuilt from
// the file's own points, targets and weights is the frame the program shows.
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/anim/evaluate.h"
#include "core/anim/pose_table.h"
#include "anim_fixture.h"
#include "core/base/reasons.h"
#include "core/lwob_bytes.h"
#include "core/formats/demo_files.h"
#include "core/formats/gltf_export.h"
#include "core/formats/gltf_library.h"
#include "core/formats/lwob_writer.h"
#include "core/formats/model_commands.h"
#include "core/mesh/polygon_mesh.h"
#include "core/scene/scene_file.h"
#include "run_tavrin.h"

namespace {

// [SECTION] Reading the file back

// The floats of an accessor, dense or sparse, as the glTF rules define them.
std::vector<float> Floats(const tinygltf::Model& m, int index)
{
    const tinygltf::Accessor& a = m.accessors[(size_t)index];
    const size_t width = a.type == TINYGLTF_TYPE_VEC3 ? 3 : 1;
    std::vector<float> out(a.count * width, 0.0f);
    EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
    if (a.bufferView >= 0) {
        const tinygltf::BufferView& view = m.bufferViews[(size_t)a.bufferView];
        const uint8_t* p = m.buffers[(size_t)view.buffer].data.data() + view.byteOffset + a.byteOffset;
        memcpy(out.data(), p, out.size() * sizeof(float));
    }
    if (a.sparse.isSparse) {
        const tinygltf::BufferView& iv = m.bufferViews[(size_t)a.sparse.indices.bufferView];
        const tinygltf::BufferView& vv = m.bufferViews[(size_t)a.sparse.values.bufferView];
        const uint8_t* ip = m.buffers[0].data.data() + iv.byteOffset + a.sparse.indices.byteOffset;
        const uint8_t* vp = m.buffers[0].data.data() + vv.byteOffset + a.sparse.values.byteOffset;
        for (int i = 0; i < a.sparse.count; i++) {
            uint32_t k = 0;
            if (a.sparse.indices.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
                uint16_t s;
                memcpy(&s, ip + 2 * (size_t)i, 2);
                k = s;
            } else {
                memcpy(&k, ip + 4 * (size_t)i, 4);
            }
            EXPECT_LT(k, a.count);
            memcpy(&out[k * width], vp + (size_t)i * width * sizeof(float), width * sizeof(float));
        }
    }
    return out;
}

std::vector<uint32_t> Indices(const tinygltf::Model& m, int index)
{
    const tinygltf::Accessor& a = m.accessors[(size_t)index];
    const tinygltf::BufferView& view = m.bufferViews[(size_t)a.bufferView];
    const uint8_t* p = m.buffers[0].data.data() + view.byteOffset + a.byteOffset;
    std::vector<uint32_t> out(a.count);
    for (size_t i = 0; i < a.count; i++) {
        if (a.componentType == TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT) {
            uint16_t s;
            memcpy(&s, p + 2 * i, 2);
            out[i] = s;
        } else {
            EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
            memcpy(&out[i], p + 4 * i, 4);
        }
    }
    return out;
}

bool Load(const std::string& path, tinygltf::Model& m)
{
    tinygltf::TinyGLTF gltf;
    std::string err, warn;
    const bool ok = gltf.LoadBinaryFromFile(&m, &err, &warn, path);
    EXPECT_TRUE(ok) << err;
    EXPECT_EQ(warn, "");
    return ok;
}

Vec3f Mirrored(const Vec3f& p) { return Vec3f{p.x, p.y, -p.z}; }

// A POSITION accessor's min and max are those of its values, exactly (a
// sparse accessor's untouched points count as zeros).
void ExpectBoxOf(const tinygltf::Model& m, int index)
{
    const std::vector<float> values = Floats(m, index);
    const tinygltf::Accessor& a = m.accessors[(size_t)index];
    ASSERT_EQ(a.minValues.size(), 3u);
    ASSERT_EQ(a.maxValues.size(), 3u);
    for (int c = 0; c < 3; c++) {
        float lo = INFINITY, hi = -INFINITY;
        for (size_t i = (size_t)c; i < values.size(); i += 3) lo = std::min(lo, values[i]), hi = std::max(hi, values[i]);
        EXPECT_EQ((float)a.minValues[(size_t)c], lo) << "accessor " << index << " coordinate " << c;
        EXPECT_EQ((float)a.maxValues[(size_t)c], hi) << "accessor " << index << " coordinate " << c;
    }
}

float HeadSize()
{
    Vec3f lo = neutral[0], hi = lo;
    for (int v = 0; v < vertexCount; v++) GrowBox(lo, hi, neutral[(size_t)v]);
    return std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) + (hi.z - lo.z) * (hi.z - lo.z));
}

// Every sampled frame of the file against EvaluateFrame of the same frame:
// the neutral plus the weighted targets, within 1e-5 of the head's size.
void ExpectFramesOfProgram(const std::string& path, const char* interpolation)
{
    tinygltf::Model m;
    ASSERT_TRUE(Load(path, m));
    ASSERT_EQ(m.meshes.size(), 1u);
    const tinygltf::Mesh& mesh = m.meshes[0];
    ASSERT_FALSE(mesh.primitives.empty());
    const tinygltf::Primitive& first = mesh.primitives[0];
    const std::vector<float> base = Floats(m, first.attributes.at("POSITION"));
    ExpectBoxOf(m, first.attributes.at("POSITION"));
    for (const auto& t : first.targets) ExpectBoxOf(m, t.at("POSITION"));
    ASSERT_EQ(base.size(), (size_t)vertexCount * 3);
    std::vector<std::vector<float>> targets;
    for (const auto& t : first.targets) targets.push_back(Floats(m, t.at("POSITION")));
    for (const tinygltf::Primitive& p : mesh.primitives) {
        EXPECT_EQ(p.attributes.at("POSITION"), first.attributes.at("POSITION"));
        EXPECT_EQ(p.targets, first.targets);
    }
    ASSERT_EQ(m.animations.size(), 1u);
    const tinygltf::Animation& animation = m.animations[0];
    ASSERT_EQ(animation.channels.size(), 1u);
    EXPECT_EQ(animation.channels[0].target_path, "weights");
    const tinygltf::AnimationSampler& sampler = animation.samplers[0];
    EXPECT_EQ(sampler.interpolation, interpolation);
    const std::vector<float> times = Floats(m, sampler.input);
    const std::vector<float> weights = Floats(m, sampler.output);
    const size_t T = targets.size();
    ASSERT_EQ(times.size(), (size_t)(FrameRange.endFrame - FrameRange.startFrame + 1));
    ASSERT_EQ(weights.size(), times.size() * T);

    const float tolerance = 1e-5f * HeadSize();
    float worst = 0.0f;
    for (size_t i = 0; i < times.size(); i++) {
        const int f = FrameRange.startFrame + (int)i;
        EXPECT_EQ(times[i], (float)((double)f / FrameRate));
        EvaluateFrame(f);
        for (int v = 0; v < vertexCount; v++) {
            float p[3];
            for (int c = 0; c < 3; c++) {
                p[c] = base[(size_t)v * 3 + c];
                for (size_t t = 0; t < T; t++) p[c] += weights[i * T + t] * targets[t][(size_t)v * 3 + c];
            }
            const Vec3f want = Mirrored(DisplaySlot()[v]);
            const float error = std::max({std::fabs(p[0] - want.x), std::fabs(p[1] - want.y), std::fabs(p[2] - want.z)});
            worst = std::max(worst, error);
            if (error > tolerance) {
                ADD_FAILURE() << "frame " << f << " point " << v << " is off by " << error << " (allowed " << tolerance
                              << ")";
                return;
            }
        }
    }
    char ratio[32];
    snprintf(ratio, sizeof ratio, "%.2e", (double)(worst / HeadSize()));
    ::testing::Test::RecordProperty("worst_error_over_head_size", ratio);
}

std::vector<std::string> TargetNames(const tinygltf::Model& m)
{
    std::vector<std::string> names;
    const tinygltf::Value& list = m.meshes[0].extras.Get("targetNames");
    for (size_t i = 0; i < list.ArrayLen(); i++) names.push_back(list.Get((int)i).Get<std::string>());
    return names;
}

// [SECTION] Fixtures

class GltfTest : public AnimTest {
protected:
    std::string dir;
    char why[ReasonSize];
    void SetUp() override
    {
        AnimTest::SetUp();
        char name[] = "/tmp/tavrin-gltf-test-XXXXXX";
        dir = mkdtemp(name);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void LoadMesh(const PolygonMesh& mesh)
    {
        const std::string file = dir + "/head.lwo";
        const std::vector<uint8_t> bytes = FormatLwobObject(mesh);
        std::ofstream(file, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());
        vertexCount = 0;
        ASSERT_EQ(LoadModel(file.c_str(), nullptr, why, sizeof why), ModelBaseLoaded) << why;
    }
};

void AddPolygon(PolygonMesh& m, std::initializer_list<int> indices, int16_t surface)
{
    for (int i : indices) m.polygonIndices.push_back((uint16_t)i);
    m.polygonStart.push_back((int32_t)m.polygonIndices.size());
    m.polygonSurface.push_back(surface);
}

// A curved sheet of quads on two surfaces: skin, and a lowest row of teeth.
PolygonMesh Sheet(int columns, int rows)
{
    PolygonMesh m;
    m.polygonStart = {0};
    for (int r = 0; r < rows; r++)
        for (int c = 0; c < columns; c++)
            m.points.push_back(Vec3f{(float)c * 0.1f, (float)r * 0.1f, 0.05f * std::sin((float)c * 0.7f) + 0.01f * r});
    for (int r = 0; r + 1 < rows; r++)
        for (int c = 0; c + 1 < columns; c++) {
            const int a = r * columns + c;
            AddPolygon(m, {a, a + columns, a + columns + 1, a + 1}, r < 1 ? 2 : 1);
        }
    m.surfaces = {{"Skin", 200, 150, 120}, {"Teeth", 240, 240, 230}};
    return m;
}

}  // namespace

// [SECTION] The frames in the file are the program's frames

TEST_F(GltfTest, BothTracksAndAllEightChannelsComeBackFrameForFrame)
{
    LoadMesh(Sheet(9, 7));   // 63 points: the last three miss the four-point steps
    const int V = vertexCount;
    // Poses: most move every point, a few move only a handful (stored
    // sparse), pose 7 is the neutral (left out), and the teeth never move.
    for (int p = 1; p <= 50; p++) {
        Vec3f* q = PoseSlot(p);
        for (int v = 0; v < V; v++) {
            q[v] = neutral[(size_t)v];
            const bool moves = p % 5 == 0 ? v % 17 == 3 : true;
            if (p == 7 || !moves) continue;
            if (p == 9) {   // every point up, by a different amount each
                q[v].y += 0.25f + 0.001f * v;
                continue;
            }
            q[v].x += 0.01f * p * std::cos((float)v);
            q[v].y += 0.02f * std::sin((float)(v * p));
            q[v].z -= 0.003f * (float)(p % 9);
        }
    }
    PosesChanged(AllPoses);
    groupAnimated[vertexGroup[0]] = 0;   // the first row is teeth

    const int keys1[][2] = {{3, 33}, {9, RestPoseIndex}, {14, 45}, {22, 47}, {30, RestPoseIndex}, {37, 36}};
    for (const auto& k : keys1) PhonemeTrack[0][k[0]] = k[1];
    const int keys2[][2] = {{5, 40}, {19, 2}, {40, 50}};
    for (const auto& k : keys2) PhonemeTrack[1][k[0]] = k[1];
    for (int c = 0; c < ChannelCount; c++) {
        PerformanceChannel& ch = PerformanceChannels[c];
        ch.enabled = 1;
        GroupPoses(c + 1, ch.links);
        for (int f = 0; f < ChannelFrameCount; f++) {
            // Beyond the square now and then: the weights go negative.
            ch.x[f] = 1.4f * std::sin(0.3f * f + c);
            ch.y[f] = 1.1f * std::cos(0.17f * f * (c + 1));
        }
    }
    FrameRange.startFrame = 2;
    FrameRange.endFrame = 44;
    FrameRange.currentFrame = 10;
    RebuildKeyLists();
    const std::string file = dir + "/talk.glb";

    GltfFigures figures;
    ASSERT_TRUE(SaveGltfAnimation(file.c_str(), GltfLinear, &figures, why, sizeof why)) << why;
    EXPECT_EQ(figures.targets, 49);
    EXPECT_EQ(figures.sparseTargets, 10);
    EXPECT_EQ(figures.frames, 43);
    EXPECT_EQ(figures.primitives, 2);
    EXPECT_EQ(figures.triangles, 8 * 6 * 2);
    EXPECT_EQ(figures.bytes, std::filesystem::file_size(file));
    EXPECT_EQ(FrameRange.currentFrame, 10);
    ExpectFramesOfProgram(file, "LINEAR");

    tinygltf::Model m;
    ASSERT_TRUE(Load(file, m));
    std::vector<std::string> labels;
    for (int p = 1; p <= 50; p++)
        if (p != 7) labels.push_back(PoseLabel(p));
    EXPECT_EQ(TargetNames(m), labels);
    EXPECT_EQ(m.materials.size(), 2u);
    EXPECT_EQ(m.materials[0].name, "Skin");
    EXPECT_EQ(m.materials[1].name, "Teeth");

    ASSERT_TRUE(SaveGltfAnimation(file.c_str(), GltfStep, &figures, why, sizeof why)) << why;
    ExpectFramesOfProgram(file, "STEP");
}

TEST_F(GltfTest, TheDemoComesBackFrameForFrame)
{
    ASSERT_TRUE(WriteDemoFiles(dir.c_str(), DemoIntoUserFolder, why, sizeof why)) << why;
    vertexCount = 0;
    ASSERT_EQ(LoadModel((dir + "/head.lwo").c_str(), nullptr, why, sizeof why), ModelBaseLoaded) << why;
    PoseSetReport report;
    LoadPoseSet((dir + "/head.0001.lwo").c_str(), &report);
    ASSERT_EQ(report.read, 50);
    std::unique_ptr<Scene> scene(new Scene);
    SceneFromProgram(*scene);
    ASSERT_TRUE(ReadScene((dir + "/talk.scene").c_str(), *scene, why, sizeof why)) << why;
    SceneIntoProgram(*scene);
    RebuildKeyLists();
    const std::string file = dir + "/talk.glb";
    GltfFigures figures;
    ASSERT_TRUE(SaveGltfAnimation(file.c_str(), GltfLinear, &figures, why, sizeof why)) << why;
    EXPECT_EQ(figures.targets, 50);
    EXPECT_EQ(figures.frames, FrameRange.endFrame - FrameRange.startFrame + 1);
    ExpectFramesOfProgram(file, "LINEAR");
}

// A head larger than the blocks a target is made in: a pose that looks
// sparse for three blocks and turns dense in the fourth, sparse ones spread
// over every block or found only at the end, and a point that is not a number
// far along. The three steps, fed from one reused buffer as the command line
// feeds them, write the very file SaveGltfAnimation writes from the pose bank.
TEST_F(GltfTest, TargetsOfALargeHeadAreMadeBlockByBlock)
{
    LoadMesh(Sheet(101, 70));   // 7,070 points
    const int V = vertexCount;
    for (int p = 1; p <= 50; p++) {
        Vec3f* q = PoseSlot(p);
        for (int v = 0; v < V; v++) {
            q[v] = neutral[(size_t)v];
            const bool moves = p == 1 ? v >= 600 : p == 2 ? v % 97 == 5 : p == 3 ? v > 6000 && v % 3 == 0 : false;
            if (moves) q[v].y += 0.01f * (float)(1 + v % 5);
        }
    }
    PosesChanged(AllPoses);
    for (int f = 1; f <= 12; f++) PhonemeTrack[0][f] = 1 + f % 3;
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 12;
    RebuildKeyLists();

    const std::string fromBank = dir + "/bank.glb", fromBuffer = dir + "/buffer.glb";
    GltfFigures figures;
    ASSERT_TRUE(SaveGltfAnimation(fromBank.c_str(), GltfLinear, &figures, why, sizeof why)) << why;
    EXPECT_EQ(figures.targets, 3);
    EXPECT_EQ(figures.sparseTargets, 2);
    ExpectFramesOfProgram(fromBank, "LINEAR");

    GltfDraft* draft = BeginGltfAnimation(fromBuffer.c_str(), why, sizeof why);
    ASSERT_NE(draft, nullptr) << why;
    std::vector<Vec3f> pose((size_t)V);
    for (int p = 1; p <= 50; p++) {
        std::copy(PoseSlot(p), PoseSlot(p) + V, pose.begin());
        AddGltfTarget(draft, p, pose.data());
    }
    GltfFigures stepped;
    ASSERT_TRUE(FinishGltfAnimation(draft, GltfLinear, &stepped, why, sizeof why)) << why;
    EXPECT_EQ(stepped.bytes, figures.bytes);
    std::ifstream a(fromBank, std::ios::binary), b(fromBuffer, std::ios::binary);
    EXPECT_TRUE(std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                           std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()));

    for (int p : {1, 2}) {
        PoseSlot(p)[5000].z = NAN;
        PosesChanged(p);
        EXPECT_FALSE(SaveGltfAnimation((dir + "/nan.glb").c_str(), GltfLinear, nullptr, why, sizeof why));
        EXPECT_NE(std::string(why).find(std::string("point 5000 of pose ") + PoseLabel(p) + " is not a finite number"),
                  std::string::npos)
            << why;
        PoseSlot(p)[5000] = neutral[5000];
        PosesChanged(p);
    }
}

// The command line makes a glTF file alone from each pose file as it reads
// it, without the pose bank; beside frames it writes from the bank. Both
// must be the same file, a missing pose file (which repeats the pose
// before it) included.
TEST_F(GltfTest, TheCommandLinesGltfAloneIsTheOneWrittenBesideFrames)
{
    ASSERT_TRUE(WriteDemoFiles(dir.c_str(), DemoIntoUserFolder, why, sizeof why)) << why;
    ASSERT_EQ(unlink((dir + "/head.0005.lwo").c_str()), 0);
    ASSERT_EQ(mkdir((dir + "/frames").c_str(), 0700), 0);
    const std::vector<std::string> args = {"export", "--model", "head.lwo", "--poses", "head.0001.lwo", "--scene",
                                           "talk.scene"};
    std::vector<std::string> alone = args, beside = args;
    alone.insert(alone.end(), {"--gltf", "alone.glb"});
    beside.insert(beside.end(), {"--gltf", "beside.glb", "--out", "frames/talk.lwo"});
    TavrinOptions options;
    options.folder = dir;
    for (const auto& run : {RunTavrin(alone, options), RunTavrin(beside, options)}) {
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find("1 of 50 pose files missing"), std::string::npos) << run.err;
    }
    std::ifstream a(dir + "/alone.glb", std::ios::binary), b(dir + "/beside.glb", std::ios::binary);
    const std::string aloneBytes((std::istreambuf_iterator<char>(a)), std::istreambuf_iterator<char>());
    const std::string besideBytes((std::istreambuf_iterator<char>(b)), std::istreambuf_iterator<char>());
    EXPECT_GT(aloneBytes.size(), 0u);
    EXPECT_TRUE(aloneBytes == besideBytes);
}

// [SECTION] Triangles

// A closed octagonal prism, wound as the program draws front faces, with a
// polygon that repeats a point and a two-point polygon thrown in.
TEST_F(GltfTest, FansKeepEveryPolygonsAreaAndFaceOutwards)
{
    PolygonMesh m;
    m.polygonStart = {0};
    const int sides = 8;
    for (int level = 0; level < 2; level++)
        for (int k = 0; k < sides; k++) {
            const float a = 2.0f * (float)M_PI * (float)k / sides;
            m.points.push_back(Vec3f{std::cos(a), level ? 1.5f : -1.5f, std::sin(a)});
        }
    // Caps: the top seen from above and the bottom seen from below run
    // counter-clockwise.
    for (int k = 0; k < sides; k++) m.polygonIndices.push_back((uint16_t)(sides + (sides - k) % sides));
    m.polygonStart.push_back((int32_t)m.polygonIndices.size());
    m.polygonSurface.push_back(1);
    for (int k = 0; k < sides; k++) m.polygonIndices.push_back((uint16_t)k);
    m.polygonStart.push_back((int32_t)m.polygonIndices.size());
    m.polygonSurface.push_back(1);
    for (int k = 0; k < sides; k++) {
        const int a = k, b = (k + 1) % sides;
        AddPolygon(m, {a, a + sides, b + sides, b}, 2);
    }
    AddPolygon(m, {0, 0, 1, 2}, 2);   // a repeated point: the same area as 0 1 2
    AddPolygon(m, {3, 4}, 2);         // a line: no area, no triangle
    m.surfaces = {{"Caps", 200, 200, 200}, {"Sides", 100, 100, 100}};
    LoadMesh(m);

    // What the program takes as each polygon's front (vector area, Newell).
    std::map<int, double> wantArea;
    for (int f = 0; f < faceCount; f++) {
        Vec3f n{0, 0, 0};
        const int s = faceStart[f], e = faceEnd[f];
        for (int i = s; i < e; i++) {
            const Vec3f p = neutral[faceIndices[i]], q = neutral[faceIndices[i + 1 < e ? i + 1 : s]];
            n.x += (p.y - q.y) * (p.z + q.z);
            n.y += (p.z - q.z) * (p.x + q.x);
            n.z += (p.x - q.x) * (p.y + q.y);
        }
        wantArea[faceSurface[f]] += 0.5 * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    }

    const std::string file = dir + "/prism.glb";
    ASSERT_TRUE(SaveGltfAnimation(file.c_str(), GltfLinear, nullptr, why, sizeof why)) << why;
    tinygltf::Model g;
    ASSERT_TRUE(Load(file, g));
    EXPECT_TRUE(g.animations.empty());   // no pose moves the prism
    ASSERT_EQ(g.meshes[0].primitives.size(), 2u);
    int triangles = 0;
    for (const tinygltf::Primitive& p : g.meshes[0].primitives) {
        const std::vector<float> points = Floats(g, p.attributes.at("POSITION"));
        const std::vector<uint32_t> list = Indices(g, p.indices);
        double area = 0;
        for (size_t i = 0; i + 2 < list.size(); i += 3) {
            const float* a = &points[list[i] * 3];
            const float* b = &points[list[i + 1] * 3];
            const float* c = &points[list[i + 2] * 3];
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            // glTF's front is counter-clockwise: the prism is centred on
            // the origin, so a front face points away from it.
            const double centre[3] = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
            EXPECT_GT(n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2], 0.0) << "triangle " << i / 3;
            triangles++;
        }
        const int surface = g.materials[(size_t)p.material].name == "Caps" ? 0 : 1;
        EXPECT_NEAR(area, wantArea[surface], 1e-5) << g.materials[(size_t)p.material].name;
    }
    EXPECT_EQ(triangles, 2 * 6 + 8 * 2 + 1);

    // A pose that lifts every point: its box holds no zero.
    for (int v = 0; v < vertexCount; v++) PoseSlot(5)[v] = Vec3f{neutral[v].x, neutral[v].y + 0.5f, neutral[v].z};
    PosesChanged(5);
    RebuildKeyLists();
    ASSERT_TRUE(SaveGltfAnimation(file.c_str(), GltfLinear, nullptr, why, sizeof why)) << why;
    tinygltf::Model lifted;
    ASSERT_TRUE(Load(file, lifted));
    const int target = lifted.meshes[0].primitives[0].targets.at(0).at("POSITION");
    ExpectBoxOf(lifted, target);
    EXPECT_EQ(lifted.accessors[(size_t)target].minValues[1], 0.5);
}

// [SECTION] Refusals

TEST_F(GltfTest, RefusalsSayWhyAndLeaveNothingBehind)
{
    LoadMesh(Sheet(4, 4));
    RebuildKeyLists();
    const std::string kept = dir + "/kept.glb";
    std::ofstream(kept) << "an older file";
    chmod(kept.c_str(), 0444);
    struct Case {
        const char* what;
        std::string file;
        std::function<void()> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a folder that is not there", dir + "/none/talk.glb", [] {}, "No such file or directory"},
        {"a write-protected file", kept, [] {}, "Permission denied"},
        {"a pose point that is not a number", dir + "/nan.glb",
         [] {
             PoseSlot(12)[3].y = NAN;
             PosesChanged(12);
         },
         "point 3 of pose 0012 is not a finite number"},
        {"a range that runs backwards", dir + "/back.glb",
         [] {
             FrameRange.startFrame = 20;
             FrameRange.endFrame = 10;
         },
         "the frame range 20 to 10 holds no frame"},
    };
    for (const Case& c : cases) {
        c.damage();
        EXPECT_FALSE(SaveGltfAnimation(c.file.c_str(), GltfLinear, nullptr, why, sizeof why)) << c.what;
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.what << ": " << why;
    }
    std::ifstream in(kept);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "an older file");
    // Nothing but the kept file: no temporary, no half-written output.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.path().extension() != ".lwo";
    EXPECT_EQ(files, 1);

    vertexCount = 0;
    EXPECT_FALSE(SaveGltfAnimation((dir + "/empty.glb").c_str(), GltfLinear, nullptr, why, sizeof why));
    EXPECT_NE(std::string(why).find("no model is loaded"), std::string::npos) << why;
}

// [SECTION] Names and failures

TEST(GltfNames, EightBitNamesBecomeUtf8)
{
    const struct {
        std::string name;
        bool cutShort;
        std::string want;
    } cases[] = {
        {"Skin", false, "Skin"},
        {"Gr\xC3\xBCn \xE2\x82\xAC", false, "Gr\xC3\xBCn \xE2\x82\xAC"},   // UTF-8 already: kept
        {"r\xE9" "d", false, "r\xC3\xA9" "d"},                              // Latin-1
        {"\x80 5 \x93" "a\x94", false, "\xE2\x82\xAC 5 \xE2\x80\x9C" "a\xE2\x80\x9D"},   // cp1252's own
        {"\x81", false, "\xEF\xBF\xBD"},                                    // a code cp1252 leaves out
        {"\xC3\xA9\xE9", false, "\xC3\x83\xC2\xA9\xC3\xA9"},                // one stray byte: all cp1252
        {"\xC0\xAF", false, "\xC3\x80\xC2\xAF"},                            // an overlong form is no UTF-8
        {"\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},            // nor is a surrogate
        {"\xF4\x90\x80\x80", false, "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},   // nor past U+10FFFF
        {"ab\xE2\x82", true, "ab"},                                         // cut inside a character
        {"ab\xE2\x82", false, "ab\xC3\xA2\xE2\x80\x9A"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8OfModelName(c.name, c.cutShort), c.want) << c.name;
}

// A real model whose one surface name has been given an 8-bit letter, as
// older modellers wrote them: "red" becomes "r\xE9d".
TEST_F(GltfTest, AnEightBitSurfaceNameIsWrittenAsUtf8)
{
    Bytes cone = ReadBytes(TAVRIN_SHARED_FIXTURES "/lwob/java3d_redcone.lwo");
    const std::string text(cone.begin(), cone.end());
    const size_t at = text.find(std::string("SRFS\0\0\0\4red\0", 12));
    ASSERT_NE(at, std::string::npos);
    cone[at + 9] = 0xE9;
    ASSERT_TRUE(WriteBytes(dir + "/cone.lwo", cone));

    const TavrinResult run =
        RunTavrin({"export", "--model", "cone.lwo", "--range", "1", "3", "--gltf", "cone.glb"}, {.folder = dir});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.rfind("tavrin: wrote cone.glb", 0), 0u) << run.err;
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"cone.lwo", "cone.glb"}));
    tinygltf::Model m;
    ASSERT_TRUE(Load(dir + "/cone.glb", m));
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].name, "r\xC3\xA9" "d");

    // In memory, the very same bytes.
    vertexCount = 0;
    ASSERT_EQ(LoadModel((dir + "/cone.lwo").c_str(), nullptr, why, sizeof why), ModelBaseLoaded) << why;
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 3;
    RebuildKeyLists();
    std::vector<uint8_t> bytes;
    GltfFigures figures;
    ASSERT_TRUE(GltfAnimationBytes("cone.glb", GltfLinear, bytes, &figures, why, sizeof why)) << why;
    EXPECT_EQ(figures.bytes, bytes.size());
    EXPECT_EQ(bytes, ReadBytes(dir + "/cone.glb"));
}

// Where memory runs out, the address sanitizer ends the process instead of
// throwing.
#if defined(__SANITIZE_ADDRESS__)
#define ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER 1
#endif
#endif

namespace {

// What this process has mapped, in bytes.
size_t MappedBytes()
{
    char text[64] = "";
    const int fd = open("/proc/self/statm", O_RDONLY);
    if (fd < 0 || read(fd, text, sizeof text - 1) <= 0) ADD_FAILURE() << "can't read /proc/self/statm";
    if (fd >= 0) close(fd);
    return (size_t)strtoull(text, nullptr, 10) * (size_t)sysconf(_SC_PAGESIZE);
}

// Grows the stack now, so that the save finds it there once no memory is
// left to map.
__attribute__((noinline)) void TouchStack()
{
    volatile char stack[1 << 20];
    for (size_t i = 0; i < sizeof stack; i += 4096) stack[i] = 0;
}

struct Outcome {
    bool exited = false;   // the save returned: it neither threw nor took the process down
    bool saved = false;
    std::string why;
};

// SaveGltfAnimation in a child process that may map only room bytes more.
Outcome SaveWithRoom(const std::string& file, size_t room)
{
    Outcome outcome;
    int ends[2];
    if (pipe(ends) != 0) return outcome;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ends[0]);
        TouchStack();
        malloc_trim(0);
        const struct rlimit limit = {MappedBytes() + room, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &limit);
        char why[ReasonSize] = "";
        char saved = 0;
        try {
            saved = SaveGltfAnimation(file.c_str(), GltfLinear, nullptr, why, sizeof why) ? 1 : 0;
        } catch (...) {
            _exit(3);   // not as far as the test's own handler
        }
        if (write(ends[1], &saved, 1) != 1 || write(ends[1], why, strlen(why)) < 0) _exit(2);
        _exit(0);
    }
    close(ends[1]);
    std::string said;
    char buffer[512];
    ssize_t n;
    while ((n = read(ends[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) said.append(buffer, (size_t)n);
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !said.empty();
    if (outcome.exited) {
        outcome.saved = said[0] == 1;
        outcome.why = said.substr(1);
    }
    return outcome;
}

}  // namespace

// The largest head with 50 poses that move every point: the file's buffer
// alone is 40 MB, and the glTF library copies it once more while it writes.
// Short of memory for either, the save says so, and leaves nothing behind.
TEST_F(GltfTest, RunningOutOfMemoryIsAReasonNotACrash)
{
#ifdef ADDRESS_SANITIZER
    GTEST_SKIP() << "the address sanitizer ends the process where memory runs out";
#endif
    LoadMesh(Sheet(255, 257));
    ASSERT_EQ(vertexCount, 65535);
    for (int p = 1; p <= 50; p++) {
        for (int v = 0; v < vertexCount; v++) PoseSlot(p)[v] = Vec3f{neutral[v].x, neutral[v].y + 0.01f * p, neutral[v].z};
        PosesChanged(p);
    }
    FrameRange.startFrame = 1;
    FrameRange.endFrame = 10;
    RebuildKeyLists();
    const size_t buffer = (size_t)vertexCount * sizeof(Vec3f) * 51;
    const std::string file = dir + "/big.glb";
    const struct {
        const char* what;
        size_t room;
    } cases[] = {
        {"no room for the buffer", 8 << 20},
        {"no room for the targets", buffer / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = SaveWithRoom(file, c.room);
        ASSERT_TRUE(outcome.exited) << "the save threw or took the process down";
        EXPECT_FALSE(outcome.saved);
        EXPECT_EQ(outcome.why, "Can't save " + file + ": Cannot allocate memory");
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() != ".lwo") files.push_back(entry.path().filename());
        EXPECT_EQ(files, std::vector<std::string>{});
    }
    // With room enough, the same save is whole.
    const Outcome outcome = SaveWithRoom(file, 2 * buffer + (40 << 20));
    ASSERT_TRUE(outcome.exited);
    EXPECT_TRUE(outcome.saved) << outcome.why;
}
