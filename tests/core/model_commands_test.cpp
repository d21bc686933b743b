/*
 * Tests the model commands: loading a base model in steps, replacing only the shown shape when the
 * point count matches, and reading and writing fifty-file pose sets. The fixture resets the global
 * mesh store, counts, paths and view before each test and gives each test its own temporary
 * folder, into which helpers write LWOB bytes built with Form and Chunk. Messages are captured by
 * polling the global status text and its stale flag between steps. The tests therefore check both
 * the resulting globals and the exact order of messages the window would show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/lwob_bytes.h"
#include "core/base/reasons.h"
#include "core/base/status.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/model_commands.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"

namespace {

// Both roots end in "/lwob/", so a test appends only the file name.
const std::string Own = std::string(TAVRIN_TEST_FIXTURES) + "/lwob/";
const std::string Shared = std::string(TAVRIN_SHARED_FIXTURES) + "/lwob/";

// The messages as the window shows them: each one the steps set.
std::vector<std::string> shown;
// Records the status text only while the stale flag is set, then clears it, so calling this twice
// after one message records that message once.
void Collect()
{
    if (!statusStale) return;
    shown.push_back(statusText);
    statusStale = 0;
}
template <typename Job>
void RunShowing(Job& job, bool (*step)(Job&))
{
    // This first call picks up the message the Start call set before any step ran. A step that
    // returns false ends the loop without a Collect, so its message is picked up only by a later
    // Collect, as LoadBase does.
    Collect();
    while (step(job)) Collect();
}

// Five points like details.lwo, each moved by d along x.
Bytes Shape(float d, int pointCount = 5)
{
    // Four corners of a unit square at z = 0 and an apex at (0.5, 0.5, 2), which give the 1 x 1 x
    // 2 box.
    std::vector<Vec3f> points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 2}};
    // A smaller count cuts the list: 2 keeps (0,0,0) and (1,0,0). A larger count pads it with
    // (9,9,9).
    points.resize((size_t)pointCount, Vec3f{9, 9, 9});
    // With d = 10, point 1 sits at x = 11, which the same-point-count test reads back from the
    // display slot.
    for (Vec3f& p : points) p.x += d;
    // With fewer than four points the polygon uses only indices 0 and 1, so it never names a point
    // the file lacks.
    return Form({Chunk("SRFS", Names({"Skin"})), Chunk("PNTS", Points(points)),
                 Chunk("POLS", pointCount >= 4 ? Polygon({0, 1, 2, 3}, 1) : Polygon({0, 1}, 1))});
}

class ModelCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        shown.clear();
        // An empty path means no folder was made; ASSERT stops the test before any file is
        // written.
        folder = MakeTempFolder();
        ASSERT_FALSE(folder.empty());
        // The store as start-up leaves it.
        FreeMeshStore();
        // The capacity is 1000 vertices; the large-model test expects the load to grow it to at
        // least 2424.
        AllocateMeshStore(1000, 1000);
        vertexCount = faceCount = surfaceCount = faceIndexCount = 0;
        edgeCount = -1;
        templatePath[0] = posePath[0] = 0;
        for (int32_t& g : groupAnimated) g = 0;
        // Every surface starts editable, as at start-up.
        for (int32_t& s : surfaceState) s = SurfaceEditable;
        // These differ from what a fit of details.lwo gives (0.9, centre -0.5), so the tests can
        // see the fit happen.
        viewScale = 0.5f;
        viewCentre = {0, 0, 0};
    }
    // Also removes the cache/tavrin folder that holds the template copy.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string Put(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder + "/" + name;
        // Creating the parent folders lets names such as "takes.v2/face.0001.lwo" be written in
        // one call.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }

    // GET "Model" as the window runs it: the load in steps with the template
    // kept in the test's own cache folder, then the edge list.
    bool LoadBase(const std::string& name)
    {
        std::unique_ptr<ModelLoad> load(new ModelLoad);
        // Giving a cache folder inside the test folder puts the template at
        // folder/cache/tavrin/template.lwo, which TearDown removes.
        StartModelLoad(*load, name.c_str(), (folder + "/cache/tavrin").c_str());
        RunShowing(*load, ModelLoadStep);
        // Copied while the load object still exists, because the unique_ptr frees it on return.
        why = load->why;
        // The edge list is rebuilt even after a failed load; the failure test expects the old
        // counts to stay.
        BuildEdgeList();
        Collect();
        // Only a base load counts as success: a load that only replaces the shown shape returns
        // false.
        return load->result == ModelBaseLoaded;
    }

    std::string folder;
    std::string why;
};

TEST_F(ModelCommands, GetModelLoadsTheBaseModelWithItsMessages)
{
    const std::string model = Own + "details.lwo";
    // A message is set before the work it announces, so the window shows it
    // while that work runs.
    ModelLoad load;
    // With no cache folder, Start still sets the "Loading" message before any work runs.
    StartModelLoad(load, model.c_str(), nullptr);
    EXPECT_EQ(std::string(statusText), "Loading " + model);
    EXPECT_EQ(vertexCount, 0);
    ASSERT_TRUE(ModelLoadStep(load));
    EXPECT_EQ(vertexCount, 5);
    EXPECT_EQ(faceIndexCount, 0) << "the faces are read in a later step";
    while (ModelLoadStep(load)) {
    }
    EXPECT_EQ(load.result, ModelBaseLoaded);
    EXPECT_EQ(faceIndexCount, 10);

    // The store is emptied again so the second load is a base load; with 5 vertices left over, the
    // same file would only replace the shown shape.
    FreeMeshStore();
    AllocateMeshStore(1000, 1000);
    vertexCount = faceCount = 0;
    shown.clear();
    EXPECT_TRUE(LoadBase(model.c_str()));   // the thumbnails must be rendered again
    const std::vector<std::string> expected = {
        "Loading " + model, "Parsing " + model + " ->verts", "Parsing " + model + " ->faces",
        "totalverts = 5  totalfaces = 3", "made 8 line segments"};
    EXPECT_EQ(shown, expected);

    EXPECT_EQ(vertexCount, 5);
    EXPECT_EQ(surfaceCount, 3);
    EXPECT_STREQ(surfaceNames[0], "Lip");
    EXPECT_STREQ(surfaceNames[2], "Eyes");
    // Surface numbers 3, 2 and 0: indices 2, 1 and 0 (not -1).
    EXPECT_EQ(faceSurface[0], 2);
    EXPECT_EQ(faceSurface[1], 1);
    EXPECT_EQ(faceSurface[2], 0);
    // All three groups are marked animated.
    EXPECT_EQ(groupAnimated[0] + groupAnimated[1] + groupAnimated[2], 3);
    // Vertex 4 is used by faces 1 and 2: the last face in file order wins.
    EXPECT_EQ(vertexGroup[4], 0);
    EXPECT_EQ(vertexGroup[1], 1);
    EXPECT_EQ(faceIndexCount, 10);

    // Every slot and the neutral hold the model.
    EXPECT_EQ(PoseSlot(51)[4].z, 2.0f);
    EXPECT_EQ(PoseSlot(17)[2].x, 1.0f);
    EXPECT_EQ(neutral[4].z, 2.0f);
    // The view is fitted to the 1 x 1 x 2 box.
    EXPECT_FLOAT_EQ(viewScale, 0.9f);
    // The centre is minus the box middle: x spans 0..1, giving -0.5, and z spans 0..2, giving -1.
    EXPECT_FLOAT_EQ(viewCentre.x, -0.5f);
    EXPECT_FLOAT_EQ(viewCentre.z, -1.0f);
    EXPECT_EQ(boundsMax.z, 2.0f);

    // The template is a byte copy in the per-user cache.
    EXPECT_EQ(std::string(templatePath), folder + "/cache/tavrin/template.lwo");
    EXPECT_EQ(ReadBytes(templatePath), ReadBytes(model));
}

TEST_F(ModelCommands, AFileThatCannotBeReadSaysWhyAndChangesNothing)
{
    LoadBase((Own + "details.lwo").c_str());
    // Kept so each failed load can be checked to leave the template path alone.
    const std::string keptTemplate = templatePath;
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder + "/head.lwo", "No such file or directory"},
        {Own + "truncated_pols.lwo", "file ends inside the POLS chunk"},
        {Shared + "invalid/assimp_simple_cube_lwo2_not_lwob.lwo", "not an LWOB object"},
    };
    for (const auto& c : cases) {
        shown.clear();
        // Each failure gives "Can't read <path>: <reason>" and still begins with the "Loading"
        // message.
        EXPECT_FALSE(LoadBase(c.path.c_str()));
        EXPECT_EQ(why, "Can't read " + c.path + ": " + c.reason);
        EXPECT_EQ(shown.front(), "Loading " + c.path);
        EXPECT_EQ(vertexCount, 5);
        EXPECT_EQ(faceCount, 3);
        EXPECT_EQ(keptTemplate, templatePath);
    }
}

TEST_F(ModelCommands, AModelWithTheSamePointCountOnlyReplacesTheShownShape)
{
    LoadBase((Own + "details.lwo").c_str());
    const std::string shape = Put("shape.lwo", Shape(10));
    shown.clear();
    // False because the 5 points match the loaded model: only the shown shape changes.
    EXPECT_FALSE(LoadBase(shape.c_str()));
    // There is no "->faces" message: the faces of a same-count file are not parsed.
    const std::vector<std::string> expected = {"Loading " + shape, "Parsing " + shape + " ->verts",
                                               "totalverts = 5  totalfaces = 3", "made 8 line segments"};
    EXPECT_EQ(shown, expected);
    // Display slot point 1 is 1 + 10 = 11, while the neutral and pose 1 keep x = 1.
    EXPECT_EQ(DisplaySlot()[1].x, 11.0f);
    EXPECT_EQ(neutral[1].x, 1.0f);
    EXPECT_EQ(PoseSlot(1)[1].x, 1.0f);
    EXPECT_EQ(faceCount, 3);
    EXPECT_STREQ(surfaceNames[0], "Lip");
    EXPECT_EQ(vertexGroup[1], 0);
    // The fit follows the shown shape: x spans 10..11, so the centre is -10.5.
    EXPECT_FLOAT_EQ(viewCentre.x, -10.5f);
    // The template still holds the base model's bytes, not the replacing file's.
    EXPECT_EQ(ReadBytes(templatePath), ReadBytes(Own + "details.lwo"));
}

TEST_F(ModelCommands, ALargeModelGetsAStoreOfItsOwnSize)
{
    ASSERT_TRUE(LoadBase((Shared + "assimp_quickdraw_laserbeam.lwo").c_str()));
    EXPECT_EQ(vertexCount, 2424);
    EXPECT_EQ(faceCount, 2402);
    EXPECT_GE(vertexCapacity, 2424);
    EXPECT_GT(edgeCount, 0);
    // The last message is the edge count, set after the load's own messages.
    EXPECT_STREQ(statusText, ("made " + std::to_string(edgeCount) + " line segments").c_str());
}

TEST_F(ModelCommands, SurfaceNumbersBeyondTheTablesGoToIndexZero)
{
    const std::string model = Put("many.lwo", Form({Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})),
                                                    Chunk("POLS", Polygon({0, 1, 2}, 300) + Polygon({0, 1}, 256) +
                                                                      Polygon({1, 2}, -32768) + Bytes{0, 0})}));
    ASSERT_TRUE(LoadBase(model.c_str())) << why;
    // As in details.lwo, surface number n maps to index n-1, so 256 gives 255. Both 300 and -32768
    // lie outside the table and fall to index 0.
    EXPECT_EQ(faceSurface[0], 0);
    EXPECT_EQ(faceSurface[1], 255);
    EXPECT_EQ(faceSurface[2], 0);
}

// A stem is the name up to the first "." of its last path part, not counting a leading one. For
// writing, a tab or newline also ends the stem; for reading, it does not.
TEST_F(ModelCommands, PoseSetStemIsCutInTheFilesOwnName)
{
    const struct {
        const char* name;
        const char* writing;   // PUT Poses
        const char* reading;   // GET Poses
    } cases[] = {
        {"faces.0017.lwo", "faces", "faces"},
        {"/home/anna/takes.v2/face.0017.lwo", "/home/anna/takes.v2/face", "/home/anna/takes.v2/face"},
        {"takes.v2/noext", "takes.v2/noext", "takes.v2/noext"},
        {"dir/.face.0001.lwo", "dir/.face", "dir/.face"},
        {"tab\there.lwo", "tab", "tab\there"},
        {"d/two\nlines.0003.lwo", "d/two", "d/two\nlines"},
    };
    for (const auto& c : cases) {
        char out[256];
        PoseSetStem(c.name, out, sizeof out, StemForWriting);
        EXPECT_STREQ(out, c.writing) << c.name;
        PoseSetStem(c.name, out, sizeof out, StemForReading);
        EXPECT_STREQ(out, c.reading) << c.name;
    }
}

// A set whose stem holds a tab or a newline is read whole: only "." cuts
// the stem of a name to read from.
TEST_F(ModelCommands, GetPosesReadsASetWhoseStemHoldsATabOrANewline)
{
    LoadBase((Own + "details.lwo").c_str());
    for (const char* stem : {"tab\tset", "two\nlines"}) {
        SCOPED_TRACE(stem);
        for (int p = 1; p <= 50; p++) {
            char name[64];
            snprintf(name, sizeof name, "%s.%04d.lwo", stem, p);
            Put(name, Shape(10.0f * p));
        }
        // The count is the number of pose files read, here all 50.
        EXPECT_EQ(LoadPoseSet((folder + "/" + stem + ".0001.lwo").c_str()), 50);
        EXPECT_STREQ(statusText, "totalverts - 5");
        // Pose 7 is shifted by 70, so point 1 has x = 71.
        EXPECT_EQ(PoseSlot(7)[1].x, 71.0f);
    }
}

TEST_F(ModelCommands, GetPosesFillsFiftySlotsAndCountsTheMissingFiles)
{
    LoadBase((Own + "details.lwo").c_str());
    // A folder with a "." in its name; pose 3 is missing, pose 5 has only two points.
    for (int p = 1; p <= 50; p++) {
        if (p == 3) continue;
        char name[64];
        snprintf(name, sizeof name, "takes.v2/face.%04d.lwo", p);
        // Pose p is shifted by 100 p; pose 5 keeps only two points.
        Put(name, Shape(100.0f * p, p == 5 ? 2 : 5));
    }
    shown.clear();
    const std::string chosen = folder + "/takes.v2/face.0017.lwo";
    PoseSetLoad load;
    // The chosen file is pose 17, but the set is read from 0001 to 0050.
    StartPoseSetLoad(load, chosen.c_str());
    RunShowing(load, PoseSetLoadStep);
    EXPECT_EQ(load.report.read, 49);
    EXPECT_EQ(load.report.missing, 1);
    EXPECT_EQ(load.report.otherPointCount, 1);
    const std::string first = folder + "/takes.v2/face.0001.lwo";
    const std::string missing = folder + "/takes.v2/face.0003.lwo";
    // Each of the 49 files read gives three messages, the missing one gives two, and one summary
    // follows: 147 + 2 + 1 = 150.
    ASSERT_EQ(shown.size(), 49u * 3 + 2 + 1);
    EXPECT_EQ(shown[0], "loading " + first + ".");
    EXPECT_EQ(shown[1], "Loading " + first);
    EXPECT_EQ(shown[2], "Parsing " + first);
    // The missing file is said to be loaded, and the next one follows.
    EXPECT_EQ(shown[6], "loading " + missing + ".");
    EXPECT_EQ(shown[7], "Loading " + missing);
    EXPECT_EQ(shown[8], "loading " + folder + "/takes.v2/face.0004.lwo.");
    EXPECT_EQ(shown.back(), "totalverts - 5  1 of 50 pose files missing  1 with another point count");

    EXPECT_EQ(PoseSlot(1)[0].x, 100.0f);
    // Pose 2 is shifted by 200, and pose 3 copies it.
    EXPECT_EQ(PoseSlot(3)[0].x, 200.0f);   // missing: a copy of the pose before
    // Points 0 and 1 come from pose 5's own file (x = 501 for point 1); point 2 keeps pose 4's x
    // of 401.
    EXPECT_EQ(PoseSlot(5)[1].x, 501.0f);   // short: its own points, then pose 4's
    EXPECT_EQ(PoseSlot(5)[2].x, 401.0f);
    // 50 * 100 + 0.5 from the apex.
    EXPECT_EQ(PoseSlot(50)[4].x, 5000.5f);
    EXPECT_EQ(PoseSlot(51)[1].x, 1.0f);    // the rest pose stays
    EXPECT_EQ(DisplaySlot()[1].x, 1.0f);   // the view shows the neutral
}

// A pose file that is there but cannot be read is no missing file: the
// status line says which it is and why.
TEST_F(ModelCommands, UnreadablePoseFilesAreNamedWithTheirReason)
{
    LoadBase((Own + "details.lwo").c_str());
    for (int p = 1; p <= 50; p++) {
        char name[64];
        snprintf(name, sizeof name, "face.%04d.lwo", p);
        // A NaN shift makes every point of pose 7 non-finite; pose 3 is not written at all.
        if (p != 3) Put(name, Shape(p == 7 ? NAN : 100.0f * p));
    }
    PoseSetReport report;
    EXPECT_EQ(LoadPoseSet((folder + "/face.0001.lwo").c_str(), &report), 48);
    EXPECT_EQ(report.missing, 1);
    EXPECT_EQ(report.unreadable, 1);
    EXPECT_STREQ(statusText,
                 "totalverts - 5  1 of 50 pose files missing  Can't read face.0007.lwo: point 0 is not a finite number");
    // Pose 7 copies pose 6, whose point 0 is at 600.
    EXPECT_EQ(PoseSlot(7)[0].x, 600.0f);   // a copy of the pose before

    // A folder at pose 3's name exists but cannot be read as a file, so it counts as unreadable
    // rather than missing.
    std::filesystem::create_directory(folder + "/face.0003.lwo");
    EXPECT_EQ(LoadPoseSet((folder + "/face.0001.lwo").c_str(), &report), 48);
    EXPECT_EQ(report.missing, 0);
    EXPECT_EQ(report.unreadable, 2);
    EXPECT_STREQ(statusText, "totalverts - 5  2 of 50 pose files unreadable, the first face.0003.lwo: Is a directory");
}

TEST_F(ModelCommands, GetPosesWithoutAModelLoadsNothing)
{
    Put("face.0001.lwo", Shape(1));
    EXPECT_EQ(LoadPoseSet((folder + "/face.0001.lwo").c_str()), 0);
    EXPECT_EQ(vertexCount, 0);
}

TEST_F(ModelCommands, PutPosesWritesFiftyFilesThatReadBack)
{
    char reason[ReasonSize];
    // With no model loaded nothing is written, and the reason says so.
    EXPECT_EQ(SavePoseSet((folder + "/set.lwo").c_str(), reason, sizeof reason), 0);
    EXPECT_STREQ(reason, "No model loaded: no poses saved");
    EXPECT_TRUE(std::filesystem::is_empty(folder));

    LoadBase((Own + "details.lwo").c_str());
    for (int p = 1; p <= 50; p++) {
        // Pose p holds point i at (p, i, 0), so each file read back can be matched to its pose.
        for (int i = 0; i < vertexCount; i++) DisplaySlot()[i] = {(float)p, (float)i, 0};
        StorePose(p);
    }
    shown.clear();
    // A folder name with a "." checks that the stem is cut in the file's own name.
    std::filesystem::create_directory(folder + "/out.d");
    std::unique_ptr<PoseSetSave> save(new PoseSetSave);
    StartPoseSetSave(*save, (folder + "/out.d/talk.lwo").c_str());
    RunShowing(*save, PoseSetSaveStep);
    EXPECT_EQ(save->written, 50);
    EXPECT_STREQ(save->why, "");
    ASSERT_EQ(shown.size(), 50u);
    EXPECT_EQ(shown[0], "saving " + folder + "/out.d/talk.0001.lwo. totalverts=5");
    EXPECT_EQ(DisplaySlot()[0].x, 50.0f);   // the view shows pose 50
    for (int p : {1, 2, 50}) {
        char name[64];
        snprintf(name, sizeof name, "/out.d/talk.%04d.lwo", p);
        LwobObject* object = LwobLoad((folder + name).c_str(), reason, sizeof reason);
        ASSERT_NE(object, nullptr) << reason;
        EXPECT_EQ(object->points[3].x, (float)p);
        EXPECT_EQ(object->points[3].y, 3.0f);
        EXPECT_EQ(object->polygonCount, 3);
        LwobRelease(object);
    }
    // Exactly the fifty numbered files are written, and no others.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder + "/out.d"), {}), 50);

    // A folder that cannot be written: the failures are counted and explained.
    EXPECT_EQ(SavePoseSet((folder + "/missing/talk.lwo").c_str(), reason, sizeof reason), 0);
    // rfind at position 0 tests a prefix: the reason begins with the counts and the first path
    // that could not be written.
    EXPECT_EQ(std::string(reason).rfind("50 of 50 pose files not saved: Can't save " + folder, 0), 0u) << reason;
}

}  // namespace
