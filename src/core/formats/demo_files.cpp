#include "core/formats/demo_files.h"

#include <sys/stat.h>
#include <unistd.h>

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
#include "core/formats/byte_order.h"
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

namespace {

struct DemoFile {
    std::string name;   // the file's own name in the folder
    std::vector<uint8_t> bytes;
};

// Every file of the demo, as it is written.
std::vector<DemoFile> DemoFileContents()
{
    std::vector<DemoFile> files;
    PolygonMesh mesh;
    BuildDemoHead(mesh);
    files.push_back({"head.lwo", FormatLwobObject(mesh)});
    LwobTemplate lwobTemplate;
    char reason[ReasonSize];
    // The head was made here: it always parses as a model with points.
    LwobTemplateFromBytes(files[0].bytes.data(), files[0].bytes.size(), lwobTemplate, reason, sizeof reason);
    std::vector<Vec3f> points;
    for (int p = 1; p <= 50; p++) {
        char name[40];
        snprintf(name, sizeof name, "head.%04d.lwo", p);
        BuildDemoPose(mesh, p, points);
        std::vector<uint8_t> bytes = lwobTemplate.bytes;
        if ((uint64_t)lwobTemplate.pointsSize == 12 * (uint64_t)points.size())
            SwapWordBytes(points.data(), bytes.data() + lwobTemplate.pointsPosition, 3 * points.size());
        files.push_back({name, std::move(bytes)});
    }
    std::unique_ptr<Scene> scene(new Scene);
    BuildDemoScene(*scene);
    // The scene names its files from its own folder, so it opens the whole
    // demo wherever the folder is.
    snprintf(scene->modelFile, sizeof scene->modelFile, "head.lwo");
    snprintf(scene->poseFile, sizeof scene->poseFile, "head.0001.lwo");
    snprintf(scene->soundFile, sizeof scene->soundFile, "talk.wav");
    const std::string text = FormatScene(*scene, nullptr);
    files.push_back({"talk.scene", std::vector<uint8_t>(text.begin(), text.end())});
    size_t wavSize = 0;
    const uint8_t* wav = DemoTalkWav(&wavSize);
    files.push_back({"talk.wav", std::vector<uint8_t>(wav, wav + wavSize)});
    return files;
}

enum FileState { FileMissing, FileSame, FileOther };

// Whether path holds exactly bytes; a link, a folder or any other kind of
// file is another file, whatever it leads to.
FileState StateOf(const std::string& path, const std::vector<uint8_t>& bytes)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? FileMissing : FileOther;
    if (!S_ISREG(st.st_mode) || (uint64_t)st.st_size != bytes.size()) return FileOther;
    std::unique_ptr<uint8_t[]> held;
    size_t size = 0;
    char why[ReasonSize];
    if (!ReadWholeFile(path.c_str(), held, size, why, sizeof why, bytes.size()) || size != bytes.size())
        return FileOther;
    return memcmp(held.get(), bytes.data(), size) ? FileOther : FileSame;
}

// The folders of path that are not there yet, the outermost first.
std::vector<std::string> MissingFolders(const std::string& path)
{
    std::vector<std::string> missing;
    for (size_t end = 1; end <= path.size(); end++) {
        if (end < path.size() && path[end] != '/') continue;
        const std::string folder = path.substr(0, end);
        struct stat st;
        if (folder.back() != '/' && lstat(folder.c_str(), &st) != 0 && errno == ENOENT) missing.push_back(folder);
    }
    return missing;
}

}  // namespace

bool WriteDemoFiles(const char* dir, DemoFolderUse use, char* why, size_t whySize)
{
    char reason[ReasonSize];
    if (!dir || !dir[0]) {
        SayWhy(why, whySize, "Can't write the demo: no folder named");
        return false;
    }
    const std::string folder(dir);
    std::vector<DemoFile> files = DemoFileContents();
    std::vector<FileState> states;
    std::vector<std::string> others;
    for (const DemoFile& file : files) {
        states.push_back(StateOf(folder + "/" + file.name, file.bytes));
        if (states.back() == FileOther) others.push_back(file.name);
    }
    // A user's own head.lwo or talk.scene is never replaced: the demo goes
    // elsewhere. Files of an earlier demo are the demo's and stay as they are.
    if (use == DemoIntoUserFolder && !others.empty()) {
        std::string names = others[0];
        if (others.size() == 2) names += " and " + others[1];
        if (others.size() > 2) names += " and " + std::to_string(others.size() - 1) + " more files";
        SayWhy(why, whySize, "Can't write the demo into %s: it holds %s of its own, which the demo would replace",
               dir, names.c_str());
        return false;
    }
    const std::vector<std::string> madeFolders = MissingFolders(folder);
    if (!MakeFolderPath(dir, 0777, reason, sizeof reason)) {
        SayWhy(why, whySize, "Can't write the demo into %s: %s", dir, reason);
        return false;
    }
    // A run that fails takes back what it wrote: no half demo is left.
    std::vector<std::string> written;
    for (size_t i = 0; i < files.size(); i++) {
        if (states[i] == FileSame) continue;
        const std::string path = folder + "/" + files[i].name;
        if (const int error = WriteFileReplacing(path.c_str(), files[i].bytes.data(), files[i].bytes.size())) {
            SayWhy(why, whySize, "Can't write %s: %s", path.c_str(), strerror(error));
            for (const std::string& name : written) unlink(name.c_str());
            for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); made++) rmdir(made->c_str());
            return false;
        }
        if (states[i] == FileMissing) written.push_back(path);
    }
    return true;
}
