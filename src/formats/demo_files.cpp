/*
 * Makes the demo content: the scene in memory, the head and pose files on disk, and a check that a
 * folder already holds usable copies. WriteDemoFiles writes the head mesh, then 50 poses built
 * from that head's own bytes, then the scene text. DemoFilesUsable reads those files back through
 * the same loader and scene reader the program uses, so a folder passes only if real loading would
 * succeed.
 */
#include "formats/demo_files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "anim/channels.h"
#include "anim/phoneme_tracks.h"
#include "anim/pose_table.h"
#include "base/file_io.h"
#include "base/reasons.h"
#include "formats/lwob_reader.h"
#include "formats/lwob_writer.h"
#include "formats/template_writer.h"
#include "mesh/demo_head.h"
#include "mesh/mesh_store.h"
#include "scene/scene_file.h"

const char* const DemoGroupNames[8] = {"brows", "eyes", "lids", "smile", "jaw", "lips", "mouth", "head"};

namespace {

// "Hello there, my name is Tavrin. I can talk!" at 30 frames per second.
const int16_t demoTrack1[][2] = {
    {1, 43},  {7, 48},   {11, 49},  {15, 36},  {21, 43},  {26, 39},  {30, 48},  {34, 42},  {40, 43},
    {45, 43}, {49, 33},  {53, 37},  {57, 44},  {61, 48},  {65, 43},  {69, 37},  {73, 40},  {78, 38},
    {82, 45}, {86, 46},  {90, 42},  {94, 37},  {98, 44},  {104, 43}, {110, 45}, {114, 37}, {118, 41},
    {122, 34}, {126, 44}, {130, 38}, {134, 33}, {139, 41}, {145, 43}, {150, 43},
};
// The second track adds a smile that comes and goes over the words.
const int16_t demoTrack2[][2] = {{1, 43}, {40, 50}, {70, 43}, {108, 50}, {150, 50}};

const float Pi = 3.14159265f;

}  // namespace

void BuildDemoScene(Scene& scene)
{
    // Zeroing first leaves every channel other than the head channel disabled and every field not
    // set below at zero.
    memset(&scene, 0, sizeof scene);
    for (int t = 0; t < 2; t++)
        for (int f = 0; f < TrackFrameCount; f++) scene.tracks[t][f] = NoKey;
    scene.tracks[0][0] = scene.tracks[1][0] = RestPoseIndex;
    // Both ends of each track hold the rest pose, so the face rests before the first key and after
    // the last one.
    scene.tracks[0][TrackFrameCount - 1] = scene.tracks[1][TrackFrameCount - 1] = RestPoseIndex;
    // Each pair is a frame and the pose keyed there.
    for (const auto& k : demoTrack1) scene.tracks[0][k[0]] = k[1];
    for (const auto& k : demoTrack2) scene.tracks[1][k[0]] = k[1];
    // One recorded channel: the head group, looking about while it talks.
    PerformanceChannel& head = scene.channels[7];
    head.enabled = 1;
    GroupPoses(8, head.links);
    for (int f = 1; f <= 150; f++) {
        // t runs from 0 at frame 1 to 1 at frame 150. sin(2πt) and sin(9πt) are both 0 at those
        // ends, so x starts and ends at 0. y starts and ends at 0.3·sin(0.6) − 0.1, since 4πt
        // makes whole turns.
        const float t = (f - 1) / 149.0f;
        head.x[f] = 0.45f * std::sin(2 * Pi * t) + 0.1f * std::sin(9 * Pi * t);
        head.y[f] = 0.3f * std::sin(4 * Pi * t + 0.6f) - 0.1f;
    }
    for (int c = 0; c < ChannelCount; c++) snprintf(scene.groupNames[c], GroupNameSize, "%s", DemoGroupNames[c]);
    scene.startFrame = 1;
    scene.endFrame = 150;
    scene.frameRate = 30.0f;
    scene.lastFrame = 150;
    snprintf(scene.targetName, sizeof scene.targetName, "head.0001.lwo");
}

bool DemoFilesUsable(const char* dir)
{
    const std::string folder(dir);
    LwobObject* head = LwobLoad((folder + "/head.lwo").c_str());
    // A missing head gives 0 points, which fails the check.
    const int32_t points = head ? head->pointCount : 0;
    LwobRelease(head);
    if (points <= 0) return false;
    // The first pose that fails to load, or has a different point count from the head, stops the
    // check.
    for (int p = 1; p <= 50; p++) {
        char name[40];
        snprintf(name, sizeof name, "/head.%04d.lwo", p);
        LwobObject* pose = LwobLoad((folder + name).c_str());
        const bool same = pose && pose->pointCount == points;
        LwobRelease(pose);
        if (!same) return false;
    }
    std::unique_ptr<Scene> scene(new Scene);
    BuildDemoScene(*scene);
    char why[ReasonSize];
    // The result depends only on whether the scene reads; the reason text is thrown away.
    return ReadScene((folder + "/talk.scene").c_str(), *scene, why, sizeof why);
}

bool WriteDemoFiles(const char* dir, char* why, size_t whySize)
{
    char reason[ReasonSize];
    // A null or empty folder is reported as "no folder" without calling MakeFolderPath.
    if (!dir || !dir[0] || !MakeFolderPath(dir, 0777, reason, sizeof reason)) {
        SayWhy(why, whySize, "Can't write the demo into %s: %s", dir ? dir : "", dir && dir[0] ? reason : "no folder");
        return false;
    }
    PolygonMesh mesh;
    BuildDemoHead(mesh);
    const std::string folder(dir);
    const std::string head = folder + "/head.lwo";
    const std::vector<uint8_t> bytes = FormatLwobObject(mesh);
    if (const int error = WriteFileReplacing(head.c_str(), bytes.data(), bytes.size())) {
        SayWhy(why, whySize, "Can't write %s: %s", head.c_str(), strerror(error));
        return false;
    }
    LwobTemplate lwobTemplate;
    // The pose files are built from the head's own bytes, so each one differs from the head only
    // in its points.
    if (!LwobTemplateFromBytes(bytes.data(), bytes.size(), lwobTemplate, reason, sizeof reason)) {
        SayWhy(why, whySize, "Can't write %s: %s", head.c_str(), reason);
        return false;
    }
    std::vector<Vec3f> points;
    for (int p = 1; p <= 50; p++) {
        char name[40];
        snprintf(name, sizeof name, "/head.%04d.lwo", p);
        BuildDemoPose(mesh, p, points);
        // WriteLwobWithPoints writes the message into why itself. Files written before a failure
        // stay on disk.
        if (WriteLwobWithPoints(lwobTemplate, (folder + name).c_str(), (int32_t)points.size(), points.data(), why,
                                whySize) == 0)
            return false;
    }
    std::unique_ptr<Scene> scene(new Scene);
    BuildDemoScene(*scene);
    const std::string text = FormatScene(*scene);
    const std::string sceneName = folder + "/talk.scene";
    if (const int error = WriteFileReplacing(sceneName.c_str(), text.data(), text.size())) {
        SayWhy(why, whySize, "Can't write %s: %s", sceneName.c_str(), strerror(error));
        return false;
    }
    return true;
}
