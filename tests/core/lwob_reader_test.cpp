#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/lwob_bytes.h"
#include "core/base/reasons.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/template_writer.h"

namespace {

// Why the last LoadAndSay gave no object; empty after one that loaded.
char loadWhy[ReasonSize];
LwobObject* LoadAndSay(const std::string& path)
{
    loadWhy[0] = 0;
    return objectLoader.Load(path.c_str(), loadWhy, sizeof loadWhy);
}

uint32_t BigU32Of(const Bytes& b, size_t at)
{
    return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
}

// Reading the bytes for their points only must refuse them for the same
// reason, or read the same object without keeping its polygons.
void ExpectTheSameWithoutPolygons(const Bytes& bytes)
{
    char why[200] = "", shapeWhy[200] = "";
    LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
    LwobObject* shape = LwobParse(bytes.data(), bytes.size(), shapeWhy, sizeof shapeWhy, false);
    EXPECT_EQ(object == nullptr, shape == nullptr);
    EXPECT_STREQ(shapeWhy, why);
    if (object && shape) {
        EXPECT_EQ(shape->pointCount, object->pointCount);
        EXPECT_EQ(shape->polygonCount, object->polygonCount);
        EXPECT_EQ(shape->indexCount, object->indexCount);
        EXPECT_EQ(shape->detailPolygonCount, object->detailPolygonCount);
        EXPECT_EQ(shape->surfaceCount, object->surfaceCount);
        for (int32_t i = 0; i < object->pointCount; i++) {
            EXPECT_EQ(shape->points[i].x, object->points[i].x);
            EXPECT_EQ(shape->points[i].y, object->points[i].y);
            EXPECT_EQ(shape->points[i].z, object->points[i].z);
        }
        EXPECT_EQ(shape->polygons, nullptr);
        EXPECT_EQ(objectLoader.PolygonAt(shape, 0), nullptr);
    }
    LwobRelease(object);
    LwobRelease(shape);
}

const std::string Shared = std::string(TAVRIN_SHARED_FIXTURES) + "/lwob/";
const std::string Own = std::string(TAVRIN_TEST_FIXTURES) + "/lwob/";

struct SharedFile {
    const char* name;
    int points, polygons, maxVertices, surfaces;
};

// The counts of SOURCES.md, read there with an independent parser.
const SharedFile SharedFiles[] = {
    {"assimp_blue_cylindric_tex_z.lwo", 8, 6, 4, 1},
    {"assimp_concave_polygon.lwo", 64, 1, 66, 1},
    {"assimp_format_detection.lwo", 24, 1, 24, 1},
    {"assimp_quickdraw_laserbeam.lwo", 2424, 2402, 24, 1},
    {"assimp_sphere_gloss_10pc.lwo", 266, 288, 4, 1},
    {"assimp_sphere_gloss_50pc.lwo", 266, 288, 4, 1},
    {"blenderlwo_box0_5.lwo", 8, 6, 4, 1},
    {"blenderlwo_box1_5.lwo", 8, 6, 4, 6},
    {"blenderlwo_box3_uv_layers.lwo", 798, 864, 4, 1},
    {"java3d_greenball.lwo", 266, 528, 3, 1},
    {"java3d_redcone.lwo", 26, 48, 3, 1},
};

TEST(LwobReader, EverySharedSampleLoadsWithItsCounts)
{
    for (const SharedFile& file : SharedFiles) {
        SCOPED_TRACE(file.name);
        LwobObject* object = LoadAndSay((Shared + file.name));
        ASSERT_NE(object, nullptr) << loadWhy;
        EXPECT_STREQ(loadWhy, "");
        EXPECT_EQ(objectLoader.PointCount(object), file.points);
        EXPECT_EQ(objectLoader.PolygonCount(object), file.polygons);
        EXPECT_EQ(objectLoader.SurfaceCount(object), file.surfaces);
        int maxVertices = 0;
        for (int f = 0; f < file.polygons; f++) {
            const LwobPolygon* polygon = objectLoader.PolygonAt(object, f);
            maxVertices = std::max(maxVertices, (int)polygon->vertexCount);
            EXPECT_GE(polygon->surface, 1);
            for (int k = 0; k < polygon->vertexCount; k++) ASSERT_LT(polygon->indices[k], file.points);
        }
        EXPECT_EQ(maxVertices, file.maxVertices);
        // Every sample has one SURF chunk per surface name.
        for (int s = 0; s < file.surfaces; s++) EXPECT_GT(objectLoader.SurfaceAt(object, s)->bodySize, 0);
        // Read from the file for its points alone, the points are the same.
        char shapeWhy[ReasonSize];
        LwobObject* shape = LwobLoadPoints((Shared + file.name).c_str(), shapeWhy, sizeof shapeWhy);
        ASSERT_NE(shape, nullptr) << shapeWhy;
        ASSERT_EQ(shape->pointCount, file.points);
        EXPECT_EQ(memcmp(shape->points, object->points, sizeof(Vec3f) * (size_t)file.points), 0);
        EXPECT_EQ(shape->polygonCount, file.polygons);
        LwobRelease(shape);
        objectLoader.Release(object);
        ExpectTheSameWithoutPolygons(ReadBytes(Shared + file.name));
    }
}

TEST(LwobReader, SurfaceNamesPaddedBothWaysInTheirOrder)
{
    LwobObject* object = LoadAndSay((Shared + "blenderlwo_box1_5.lwo"));
    ASSERT_NE(object, nullptr);
    const char* names[] = {"Bottom", "Back", "Right", "Front", "Left", "Top"};
    for (int s = 0; s < 6; s++) EXPECT_EQ(objectLoader.SurfaceAt(object, s)->name, names[s]);
    objectLoader.Release(object);

    object = LoadAndSay((Shared + "assimp_quickdraw_laserbeam.lwo"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(objectLoader.SurfaceAt(object, 0)->name, "Laser : Blue");
    objectLoader.Release(object);
}

TEST(LwobReader, DetailPolygonsAreDroppedAndTheNextPolygonReadRight)
{
    LwobObject* object = LoadAndSay((Own + "details.lwo"));
    ASSERT_NE(object, nullptr) << loadWhy;
    ASSERT_EQ(object->polygonCount, 3);
    EXPECT_EQ(object->detailPolygonCount, 2);
    const LwobPolygon* first = objectLoader.PolygonAt(object, 0);
    EXPECT_EQ(first->vertexCount, 4);
    EXPECT_EQ(first->surface, 3);   // -3 announced the details
    const LwobPolygon* second = objectLoader.PolygonAt(object, 1);
    ASSERT_EQ(second->vertexCount, 3);
    EXPECT_EQ(second->indices[0], 0);
    EXPECT_EQ(second->indices[2], 4);
    EXPECT_EQ(second->surface, 2);
    EXPECT_EQ(objectLoader.PolygonAt(object, 2)->surface, 0);   // kept as the file says
    objectLoader.Release(object);
}

TEST(LwobReader, SurfTakesTheChunkOfExactlyItsNameWhateverTheOrder)
{
    // SRFS: "Lip" (4 bytes with NUL), "Skin" (6 with NUL and pad), "Eyes".
    // SURF chunks in the order Skin, "Lips" (longer, must not match Lip), Lip.
    LwobObject* object = LoadAndSay((Own + "details.lwo"));
    ASSERT_NE(object, nullptr) << loadWhy;
    ASSERT_EQ(object->surfaceCount, 3);
    const LwobSurface* lip = objectLoader.SurfaceAt(object, 0);
    const LwobSurface* skin = objectLoader.SurfaceAt(object, 1);
    const LwobSurface* eyes = objectLoader.SurfaceAt(object, 2);
    EXPECT_EQ(lip->name, "Lip");
    EXPECT_EQ(skin->name, "Skin");
    EXPECT_EQ(eyes->name, "Eyes");
    EXPECT_EQ(lip->body, (Bytes{'F', 'L', 'A', 'G', 0, 2, 0, 1}));
    EXPECT_EQ(skin->body, (Bytes{'C', 'O', 'L', 'R', 0, 4, 0xff, 0, 0, 0}));
    EXPECT_EQ(eyes->bodySize, 0);
    EXPECT_TRUE(eyes->body.empty());
    objectLoader.Release(object);
}

TEST(LwobReader, QueriesTakeTheIndexModulo65536)
{
    LwobObject* object = LoadAndSay((Own + "details.lwo"));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(objectLoader.PointAt(object, 65536), objectLoader.PointAt(object, 0));
    EXPECT_EQ(objectLoader.PointAt(object, 65536 + 4)->z, 2.0f);
    EXPECT_EQ(objectLoader.PointAt(object, 5), nullptr);
    EXPECT_EQ(objectLoader.PolygonAt(object, 3), nullptr);
    EXPECT_EQ(objectLoader.SurfaceAt(object, 65539), nullptr);
    EXPECT_EQ(objectLoader.SurfaceAt(object, 65538)->name, "Eyes");
    objectLoader.Release(object);
}

struct Refusal {
    const char* what;
    Bytes bytes;
    const char* reason;
};

TEST(LwobReader, BadFilesAreRefusedWithTheirReason)
{
    const Bytes square = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Bytes bigPolygon;
    PutU16(bigPolygon, 4001);
    const Refusal cases[] = {
        {"empty", {}, "empty file"},
        {"LWO2", Form({Chunk("PNTS", square)}, "LWO2"), "not an LWOB object"},
        {"short head", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W'}, "not an LWOB object"},
        {"chunk past the end", Form({Chunk("PNTS", square), Bytes{'P', 'O', 'L', 'S', 0, 0, 1, 0, 0, 3}}),
         "file ends inside the POLS chunk"},
        {"two bytes of a POLS header", Form({Chunk("PNTS", square), Bytes{'P', 'O'}}), "file ends inside a chunk header"},
        {"half a POLS header", Form({Chunk("PNTS", square), Bytes{'P', 'O', 'L', 'S', 0, 0}}),
         "file ends inside the POLS chunk"},
        {"PNTS cut", Form({Bytes{'P', 'N', 'T', 'S', 0, 0, 0, 36} + Points({{0, 0, 0}})}),
         "file ends inside the PNTS chunk"},
        {"SRFS cut", Form({Chunk("PNTS", square), Bytes{'S', 'R', 'F', 'S', 0, 0, 0, 6, 'S', 'k'}}),
         "file ends inside the SRFS chunk"},
        {"polygon past POLS", Form({Chunk("PNTS", square), Chunk("POLS", Bytes{0, 4, 0, 0, 0, 1}),
                                    Chunk("SRFS", Names({"A"}))}),
         "polygon 1 runs past the end of the POLS chunk"},
        {"details past POLS", Form({Chunk("PNTS", square), Chunk("POLS", Polygon({0, 1, 2}, -1) + Bytes{0, 2, 0, 1})}),
         "the detail list of polygon 1 runs past the end of the POLS chunk"},
        {"index at the point count", Form({Chunk("PNTS", square), Chunk("POLS", Polygon({0, 1, 2}, 1) + Polygon({2, 3}, 1))}),
         "polygon 2 uses point 3 of an object with 3 points"},
        {"POLS before PNTS, index checked all the same", Form({Chunk("POLS", Polygon({0, 3}, 1)), Chunk("PNTS", square)}),
         "polygon 1 uses point 3 of an object with 3 points"},
        {"name without NUL", Form({Chunk("SRFS", Names({"Skin"}) + Bytes{'E', 'y', 'e', 's'})}),
         "surface name 2 in SRFS has no end"},
        {"name too long", Form({Chunk("SRFS", Names({std::string(84, 'x')}))}), "surface name 1 is longer than 83 characters"},
        {"PNTS not whole points", Form({Chunk("PNTS", Bytes(14, 0))}), "the PNTS chunk ends inside a point"},
        {"too many points", Form({Chunk("PNTS", Bytes(12 * 65536, 0))}), "65536 points, more than 65535"},
        {"polygon too large", Form({Chunk("PNTS", square), Chunk("POLS", bigPolygon)}),
         "polygon 1 has 4001 vertices, more than 4000"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        char why[200] = "unchanged";
        LwobObject* object = LwobParse(c.bytes.data(), c.bytes.size(), why, sizeof why);
        EXPECT_EQ(object, nullptr);
        EXPECT_STREQ(why, c.reason);
        LwobRelease(object);
        ExpectTheSameWithoutPolygons(c.bytes);
    }
}

TEST(LwobReader, RealFilesThatMustBeRefused)
{
    const std::pair<std::string, const char*> cases[] = {
        {Shared + "invalid/assimp_empty_0_bytes.lwo", "empty file"},
        {Shared + "invalid/assimp_simple_cube_lwo2_not_lwob.lwo", "not an LWOB object"},
        {Own + "truncated_pols.lwo", "file ends inside the POLS chunk"},
        {Own + "index_out_of_range.lwo", "polygon 1 uses point 5 of an object with 5 points"},
        {Own + "name_without_nul.lwo", "surface name 1 in SRFS has no end"},
        {Own + "no-such-file.lwo", "No such file or directory"},
        {Own, "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadAndSay(path), nullptr);
        EXPECT_STREQ(loadWhy, reason);
    }
}

TEST(LwobReader, ChunkWalkFollowsTheFormSizeAndMissingChunksGiveEmptyLists)
{
    // A FORM size that stops before trailing bytes: they are not read.
    Bytes bytes = Form({Chunk("SRFS", Names({"Skin"}))}) + Bytes{'P', 'N', 'T', 'S', 0xff, 0xff, 0xff, 0xff};
    LwobObject* object = LwobParse(bytes.data(), bytes.size(), nullptr, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->chunks.size(), 1u);
    EXPECT_EQ(object->pointCount, 0);
    EXPECT_EQ(object->polygonCount, 0);
    EXPECT_EQ(object->surfaceCount, 1);
    LwobRelease(object);

    // A FORM size beyond the end of the file: the walk stops where the file does.
    bytes = Form({Chunk("PNTS", Points({{1, 2, 3}}))});
    bytes[7] += 100;
    object = LwobParse(bytes.data(), bytes.size(), nullptr, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->pointCount, 1);
    EXPECT_EQ(object->points[0].y, 2.0f);
    LwobRelease(object);

    // Unknown chunks are skipped.
    bytes = Form({Chunk("CRAP", Bytes(6, 7)), Chunk("PNTS", Points({{4, 5, 6}, {7, 8, 9}}))});
    object = LwobParse(bytes.data(), bytes.size(), nullptr, 0);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->pointCount, 2);
    EXPECT_EQ(object->points[1].z, 9.0f);
    LwobRelease(object);
}

// Of two PNTS chunks the first holds the points: the template writer
// replaces that one, so what it writes must read back as the points written.
TEST(LwobReader, TheFirstOfTwoPntsChunksHoldsThePoints)
{
    const std::vector<Vec3f> first = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, second = {{5, 5, 5}, {6, 6, 6}};
    const Bytes bytes = Form({Chunk("SRFS", Names({"Skin"})), Chunk("PNTS", Points(first)),
                              Chunk("POLS", Polygon({0, 1, 2}, 1)), Chunk("PNTS", Points(second))});
    char why[200] = "";
    LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
    ASSERT_NE(object, nullptr) << why;
    ASSERT_EQ(object->pointCount, 3);
    EXPECT_EQ(object->points[1].x, 1.0f);
    EXPECT_EQ(object->points[2].y, 1.0f);
    LwobRelease(object);

    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string model = folder + "/two.lwo", frame = folder + "/frame.lwo";
    ASSERT_TRUE(WriteBytes(model, bytes));
    const Vec3f animated[3] = {{0.5f, 0, -1}, {1.5f, 0, -1}, {1.5f, 1, -1}};
    char reason[ReasonSize];
    ASSERT_EQ(WriteLwobFromTemplate(model.c_str(), frame.c_str(), 3, animated, reason, sizeof reason), 3) << reason;
    object = LoadAndSay(frame);
    ASSERT_NE(object, nullptr) << loadWhy;
    ASSERT_EQ(object->pointCount, 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(object->points[i].x, animated[i].x) << "point " << i;
        EXPECT_EQ(object->points[i].z, -1.0f) << "point " << i;
    }
    objectLoader.Release(object);
    unlink(model.c_str());
    unlink(frame.c_str());
    rmdir(folder.c_str());
}

// A file that ends inside a chunk after the chunks the object needs reads as
// far as it goes; a cut inside PNTS, POLS or SRFS is refused.
TEST(LwobReader, AFileCutAfterItsPointsPolygonsAndNamesStillReads)
{
    const Bytes cone = ReadBytes(Shared + "java3d_redcone.lwo");
    ASSERT_EQ(cone.size(), 890u);
    // The FORM size covers what the file would hold if it were whole.
    auto grown = [&](const Bytes& tail, uint32_t declared) {
        Bytes b = cone + tail;
        const uint32_t size = BigU32Of(cone, 4) + declared;
        b[4] = (uint8_t)(size >> 24), b[5] = (uint8_t)(size >> 16), b[6] = (uint8_t)(size >> 8), b[7] = (uint8_t)size;
        return b;
    };
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"two bytes appended", grown({0, 0}, 2)},
        {"an unknown chunk cut short", grown(Bytes{'C', 'R', 'A', 'P', 0, 0, 0, 100} + Bytes(10, 1), 108)},
        {"half a chunk header", grown({'S', 'U', 'R'}, 8)},
        {"a chunk header that begins like one already read", grown({'P', 'N'}, 8)},
        {"a second SURF cut short", grown(Bytes{'S', 'U', 'R', 'F', 0, 0, 0, 50, 'r', 'e', 'd', 0}, 58)},
    };
    const std::string folder = MakeTempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/cone.lwo";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        LwobObject* object = LoadAndSay(path);
        ASSERT_NE(object, nullptr) << loadWhy;
        EXPECT_EQ(object->pointCount, 26);
        EXPECT_EQ(object->polygonCount, 48);
        ASSERT_EQ(object->surfaceCount, 1);
        EXPECT_EQ(object->surfaces[0].bodySize, 50 - 4);   // its own whole SURF chunk
        EXPECT_EQ(object->chunks.size(), 4u);
        objectLoader.Release(object);
    }
    unlink(path.c_str());
    rmdir(folder.c_str());

    // Every cut of the cone: inside a chunk it needs (header or data) it is
    // refused with that chunk's name, inside the SURF chunk it reads. A cut
    // identifier that begins like a needed chunk not yet read ("P" after
    // PNTS may be POLS) is refused too; "S" after SRFS is the SURF chunk.
    const struct {
        const char* id;
        size_t from, to;   // the chunk's header and data, [from, to)
    } needed[] = {{"SRFS", 12, 24}, {"PNTS", 24, 344}, {"POLS", 344, 832}};
    for (size_t cut = 13; cut < cone.size(); cut++) {
        const Bytes bytes(cone.begin(), cone.begin() + (long)cut);
        char why[200] = "";
        LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
        std::string reason;
        for (const auto& n : needed)
            if (cut > n.from && cut < n.to)
                reason = cut < n.from + 4 ? "file ends inside a chunk header"
                                          : std::string("file ends inside the ") + n.id + " chunk";
        if (!reason.empty()) {
            EXPECT_EQ(object, nullptr) << "cut at " << cut;
            EXPECT_EQ(why, reason) << "cut at " << cut;
        } else {
            EXPECT_NE(object, nullptr) << "cut at " << cut << ": " << why;
        }
        LwobRelease(object);
    }
}

// The header is checked before the file is read: a large file of zeros is
// refused without being brought into memory.
TEST(LwobReader, ALargeFileOfZerosIsRefusedFromItsHeader)
{
    const std::string path = testing::TempDir() + "/tavrin-zeros-" + std::to_string(getpid()) + ".lwo";
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, (off_t)500 << 20), 0);   // sparse: no disk used
    close(fd);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    EXPECT_EQ(LoadAndSay(path), nullptr);
    EXPECT_STREQ(loadWhy, "not an LWOB object");
    getrusage(RUSAGE_SELF, &after);
    unlink(path.c_str());
    // ru_maxrss is in kilobytes; reading the file would add 500 MB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024);
}

// A coordinate that is an infinity or a NaN is refused with its point, in any
// place of the points (the check runs several words at a time).
TEST(LwobReader, NonFiniteCoordinatesAreRefusedWithTheirPoint)
{
    const int PointCount = 13;   // 39 words: runs of eight and a tail
    std::vector<Vec3f> points;
    for (int i = 0; i < PointCount; i++) points.push_back({(float)i, -2.5f * i, 1e30f});
    const float Bad[] = {INFINITY, -INFINITY, NAN};
    for (int word = 0; word < 3 * PointCount; word++)
        for (float bad : Bad) {
            std::vector<Vec3f> spoilt = points;
            float* at = &spoilt[(size_t)word / 3].x + word % 3;
            *at = bad;
            const Bytes bytes = Form({Chunk("PNTS", Points(spoilt))});
            char why[200] = "", reason[200];
            snprintf(reason, sizeof reason, "point %d is not a finite number", word / 3);
            EXPECT_EQ(LwobParse(bytes.data(), bytes.size(), why, sizeof why), nullptr) << "word " << word;
            EXPECT_STREQ(why, reason) << "word " << word << " " << bad;
        }
    // The largest finite values and the smallest ones are points like any other.
    points[4] = {FLT_MAX, -FLT_MAX, 1e-45f};
    const Bytes bytes = Form({Chunk("PNTS", Points(points))});
    char why[200] = "";
    LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
    ASSERT_NE(object, nullptr) << why;
    EXPECT_EQ(object->points[4].y, -FLT_MAX);
    LwobRelease(object);
}

// Runs of quads are read several at a time; any other polygon, wherever it
// falls in such a run, must be read (or refused) exactly as on its own.
struct TestPolygon {
    std::vector<int> indices;
    int surface;
    int details = 0;   // detail triangles after a negative surface
};

Bytes PolsOf(const std::vector<TestPolygon>& polygons)
{
    Bytes b;
    for (const TestPolygon& p : polygons) {
        PutU16(b, (uint32_t)p.indices.size());
        for (int i : p.indices) PutU16(b, (uint32_t)i);
        PutU16(b, (uint32_t)(uint16_t)(int16_t)p.surface);
        if (p.surface < 0) {
            PutU16(b, (uint32_t)p.details);
            for (int d = 0; d < p.details; d++) b = b + Polygon({0, 1, 2}, 1);
        }
    }
    return b;
}

TEST(LwobReader, AnyPolygonAmongQuadsIsReadAsOnItsOwn)
{
    const int PointCount = 40, QuadCount = 23;   // five runs of four and three more
    std::vector<Vec3f> points;
    for (int i = 0; i < PointCount; i++) points.push_back({(float)i, 0, 0});
    std::vector<TestPolygon> quads;
    for (int q = 0; q < QuadCount; q++)
        quads.push_back({{q, q + 1, (q + 7) % PointCount, q + 2 * (q % 3)}, 1 + q % 2});

    struct Change {
        const char* what;
        TestPolygon polygon;   // no indices: the quad itself with one index set to spoilWith
        const char* reason;    // printf form with the polygon number, or nullptr when it loads
        int spoilWith = 0;
    };
    const Change changes[] = {
        {"triangle", {{3, 2, 1}, 2}, nullptr},
        {"pentagon", {{0, 1, 2, 3, 4}, 1}, nullptr},
        {"highest index", {{}, 1}, nullptr, PointCount - 1},
        {"surface 0", {{0, 1, 2, 3}, 0}, nullptr},
        {"surface 32767", {{0, 1, 2, 3}, 32767}, nullptr},
        {"details", {{0, 1, 2, 3}, -2, 2}, nullptr},
        {"index at the point count", {{}, 1}, "polygon %d uses point 40 of an object with 40 points", PointCount},
        {"largest index", {{}, 1}, "polygon %d uses point 65535 of an object with 40 points", 65535},
        {"too many vertices", {std::vector<int>(4001, 0), 1}, "polygon %d has 4001 vertices, more than 4000"},
    };
    for (const Change& change : changes)
        for (int at = 0; at < QuadCount; at++) {
            SCOPED_TRACE(std::string(change.what) + " at polygon " + std::to_string(at + 1));
            std::vector<TestPolygon> polygons = quads;
            polygons[(size_t)at] = change.polygon;
            if (change.polygon.indices.empty()) {
                polygons[(size_t)at].indices = quads[(size_t)at].indices;
                // Every vertex in every place of a run of four.
                polygons[(size_t)at].indices[(size_t)(at + at / 4) % 4] = change.spoilWith;
            }
            const Bytes bytes = Form({Chunk("PNTS", Points(points)), Chunk("POLS", PolsOf(polygons))});
            ExpectTheSameWithoutPolygons(bytes);
            char why[200] = "";
            LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
            if (change.reason) {
                char reason[200];
                snprintf(reason, sizeof reason, change.reason, at + 1);
                EXPECT_EQ(object, nullptr);
                EXPECT_STREQ(why, reason);
                LwobRelease(object);
                continue;
            }
            ASSERT_NE(object, nullptr) << why;
            ASSERT_EQ(object->polygonCount, QuadCount);
            EXPECT_EQ(object->detailPolygonCount, change.polygon.details);
            int indices = 0;
            for (int f = 0; f < QuadCount; f++) {
                const TestPolygon& want = polygons[(size_t)f];
                const LwobPolygon* got = objectLoader.PolygonAt(object, f);
                ASSERT_EQ(got->vertexCount, (int)want.indices.size()) << "polygon " << f + 1;
                EXPECT_EQ(got->surface, want.surface < 0 ? -want.surface : want.surface) << "polygon " << f + 1;
                for (size_t k = 0; k < want.indices.size(); k++)
                    EXPECT_EQ(got->indices[k], want.indices[k]) << "polygon " << f + 1 << " index " << k;
                indices += got->vertexCount;
            }
            EXPECT_EQ(object->indexCount, indices);
            LwobRelease(object);
        }

    // A POLS chunk that ends inside a quad of a run: every cut is refused
    // with the number of the quad it cuts.
    const Bytes whole = PolsOf(quads);
    for (size_t cut = 1; cut < whole.size(); cut++) {
        if (cut % 12 == 0) continue;   // whole quads: a shorter file that loads
        const Bytes pols(whole.begin(), whole.begin() + (long)cut);
        const Bytes bytes = Form({Chunk("PNTS", Points(points)), Chunk("POLS", pols)});
        char why[200] = "", reason[200];
        snprintf(reason, sizeof reason, "polygon %d runs past the end of the POLS chunk", (int)(cut / 12) + 1);
        EXPECT_EQ(LwobParse(bytes.data(), bytes.size(), why, sizeof why), nullptr);
        EXPECT_STREQ(why, reason) << "cut at " << cut;
        ExpectTheSameWithoutPolygons(bytes);
    }

    // The 65536th quad is one too many, in a run or not.
    std::vector<TestPolygon> many(65536, TestPolygon{{0, 1, 2, 3}, 1});
    const Bytes bytes = Form({Chunk("PNTS", Points(points)), Chunk("POLS", PolsOf(many))});
    char why[200] = "";
    EXPECT_EQ(LwobParse(bytes.data(), bytes.size(), why, sizeof why), nullptr);
    EXPECT_STREQ(why, "more than 65535 polygons");
    ExpectTheSameWithoutPolygons(bytes);
    many.pop_back();
    const Bytes most = Form({Chunk("PNTS", Points(points)), Chunk("POLS", PolsOf(many))});
    ExpectTheSameWithoutPolygons(most);
    LwobObject* object = LwobParse(most.data(), most.size(), why, sizeof why);
    ASSERT_NE(object, nullptr) << why;
    EXPECT_EQ(object->polygonCount, 65535);
    EXPECT_EQ(objectLoader.PolygonAt(object, 65534)->indices[3], 3);
    LwobRelease(object);
}

// Every cut of a valid file and every single-byte change either loads or is
// refused with a reason; nothing is read outside the buffer (the sanitizer
// build checks that part).
TEST(LwobReader, DamagedCopiesNeverCrash)
{
    const Bytes good = ReadBytes(Own + "details.lwo");
    ASSERT_FALSE(good.empty());
    for (size_t cut = 0; cut < good.size(); cut++) {
        Bytes bytes(good.begin(), good.begin() + cut);
        char why[200] = "";
        LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
        if (!object) {
            EXPECT_STRNE(why, "") << "cut at " << cut;
        }
        LwobRelease(object);
    }
    for (size_t at = 0; at < good.size(); at++)
        for (uint8_t value : {0x00, 0x7f, 0x80, 0xff}) {
            Bytes bytes = good;
            bytes[at] = value;
            ExpectTheSameWithoutPolygons(bytes);
            char why[200] = "";
            LwobObject* object = LwobParse(bytes.data(), bytes.size(), why, sizeof why);
            if (!object) {
                EXPECT_STRNE(why, "") << "byte " << at;
            }
            LwobRelease(object);
        }
}

}  // namespace
