#include "core/formats/demo_files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/anim/channels.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/base/file_io.h"
#include "core/base/reasons.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/lwob_writer.h"
#include "core/formats/template_writer.h"
#include "core/mesh/demo_head.h"
#include "core/mesh/mesh_store.h"
#include "core/scene/scene_file.h"

const char* const DemoGroupNames[8] = {"brows", "eyes", "lids", "smile", "jaw", "lips", "mouth", "head"};

namespace {

// "Hello there, my name is Tavrin. I can talk!", the spoken line of
// talk.wav, keyed at 30 frames per second where espeak-ng, which spoke it,
// reported each phoneme to start (data/demo/SOURCES.md): the frame of a
// phoneme at t ms is trunc(t * 30 / 1000), shown from frame 1.
const int16_t demoTrack1[][2] = {
    {1, 43},                                     // (breath)
    {2, 34},  {3, 49},  {6, 36},                 // hel-lo: @ l oU
    {11, 39}, {14, 48}, {24, 43},                // there: D e@, pause
    {30, 43}, {33, 45},                          // my: m aI
    {35, 44}, {38, 48}, {42, 43},                // name: n eI m
    {44, 37}, {46, 40},                          // is: I z
    {50, 38}, {51, 34}, {58, 46}, {61, 42}, {63, 37}, {65, 44},   // Tavrin: t a v r I n
    {67, 43},                                    // pause
    {79, 45},                                    // I: aI
    {83, 41}, {85, 34}, {87, 44},                // can: k a n
    {91, 38}, {92, 33}, {101, 41},               // talk: t O: k
    {103, 43},                                   // closed at the end
};
// The second track adds a smile that comes and goes over the words.
const int16_t demoTrack2[][2] = {{1, 43}, {27, 50}, {48, 43}, {74, 50}, {103, 50}};

const float Pi = 3.14159265f;

}  // namespace

void BuildDemoScene(Scene& scene)
{
    memset(&scene, 0, sizeof scene);
    for (int t = 0; t < 2; t++)
        for (int f = 0; f < TrackFrameCount; f++) scene.tracks[t][f] = NoKey;
    scene.tracks[0][0] = scene.tracks[1][0] = RestPoseIndex;
    scene.tracks[0][TrackFrameCount - 1] = scene.tracks[1][TrackFrameCount - 1] = RestPoseIndex;
    for (const auto& k : demoTrack1) scene.tracks[0][k[0]] = k[1];
    for (const auto& k : demoTrack2) scene.tracks[1][k[0]] = k[1];
    // One recorded channel: the head group, looking about while it talks.
    PerformanceChannel& head = scene.channels[7];
    head.enabled = 1;
    GroupPoses(8, head.links);
    for (int f = 1; f <= DemoEndFrame; f++) {
        const float t = (f - 1) / (float)(DemoEndFrame - 1);
        head.x[f] = 0.45f * std::sin(2 * Pi * t) + 0.1f * std::sin(9 * Pi * t);
        head.y[f] = 0.3f * std::sin(4 * Pi * t + 0.6f) - 0.1f;
    }
    for (int c = 0; c < ChannelCount; c++) snprintf(scene.groupNames[c], GroupNameSize, "%s", DemoGroupNames[c]);
    scene.startFrame = 1;
    scene.endFrame = DemoEndFrame;
    scene.frameRate = 30.0f;
    scene.lastFrame = DemoEndFrame;
    snprintf(scene.targetName, sizeof scene.targetName, "head.0001.lwo");
}

bool DemoFilesUsable(const char* dir)
{
    const std::string folder(dir);
    LwobObject* head = LwobLoad((folder + "/head.lwo").c_str(), nullptr, 0);
    const int32_t points = head ? head->pointCount : 0;
    LwobRelease(head);
    if (points <= 0) return false;
    for (int p = 1; p <= 50; p++) {
        char name[40];
        snprintf(name, sizeof name, "/head.%04d.lwo", p);
        LwobObject* pose = LwobLoad((folder + name).c_str(), nullptr, 0);
        const bool same = pose && pose->pointCount == points;
        LwobRelease(pose);
        if (!same) return false;
    }
    std::unique_ptr<Scene> scene(new Scene);
    BuildDemoScene(*scene);
    char why[ReasonSize];
    if (!ReadScene((folder + "/talk.scene").c_str(), *scene, why, sizeof why)) return false;
    size_t wavSize = 0, readSize = 0;
    const uint8_t* wav = DemoTalkWav(&wavSize);
    std::unique_ptr<uint8_t[]> read;
    return ReadWholeFile((folder + "/talk.wav").c_str(), read, readSize, why, sizeof why, wavSize) &&
           readSize == wavSize && !memcmp(read.get(), wav, wavSize);
}

bool WriteDemoFiles(const char* dir, char* why, size_t whySize)
{
    char reason[ReasonSize];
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
    if (!LwobTemplateFromBytes(bytes.data(), bytes.size(), lwobTemplate, reason, sizeof reason)) {
        SayWhy(why, whySize, "Can't write %s: %s", head.c_str(), reason);
        return false;
    }
    std::vector<Vec3f> points;
    for (int p = 1; p <= 50; p++) {
        char name[40];
        snprintf(name, sizeof name, "/head.%04d.lwo", p);
        BuildDemoPose(mesh, p, points);
        if (WriteLwobWithPoints(lwobTemplate, (folder + name).c_str(), (int32_t)points.size(), points.data(), why,
                                whySize) == 0)
            return false;
    }
    std::unique_ptr<Scene> scene(new Scene);
    BuildDemoScene(*scene);
    // The scene names its files, so it opens the whole demo.
    snprintf(scene->modelFile, sizeof scene->modelFile, "%s", head.c_str());
    snprintf(scene->poseFile, sizeof scene->poseFile, "%s/head.0001.lwo", dir);
    snprintf(scene->soundFile, sizeof scene->soundFile, "%s/talk.wav", dir);
    const std::string text = FormatScene(*scene, dir);
    const std::string sceneName = folder + "/talk.scene";
    if (const int error = WriteFileReplacing(sceneName.c_str(), text.data(), text.size())) {
        SayWhy(why, whySize, "Can't write %s: %s", sceneName.c_str(), strerror(error));
        return false;
    }
    size_t wavSize = 0;
    const uint8_t* wav = DemoTalkWav(&wavSize);
    const std::string wavName = folder + "/talk.wav";
    if (const int error = WriteFileReplacing(wavName.c_str(), wav, wavSize)) {
        SayWhy(why, whySize, "Can't write %s: %s", wavName.c_str(), strerror(error));
        return false;
    }
    return true;
}
