// The GET and PUT file commands: dialog, then the loading or writing done by
// the formats and scene code, then the redraws and view steps around it.
#include "window/steps/commands.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>
#include <string>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/output_rule.h"
#include "core/base/reasons.h"
#include "core/base/status.h"
#include "core/formats/breakdown.h"
#include "core/formats/demo_files.h"
#include "core/formats/gltf_export.h"
#include "core/formats/model_commands.h"
#include "core/formats/sequence_export.h"
#include "core/formats/template_file.h"
#include "core/mesh/mesh_store.h"
#include "core/scene/saved_work.h"
#include "core/scene/scene_file.h"
#include "core/time/sound.h"
#include "core/sculpt/edit_history.h"
#include "core/sculpt/sculpt.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/file_dialog.h"
#include "window/draw/primitives.h"
#include "window/panels/surface_panel.h"
#include "window/screen/screen.h"
#include "window/steps/menu_steps.h"
#include "window/steps/sound_track.h"
#include "window/view/view.h"

enum { DialogNameSize = 500 };


static const FileDialogRequest openModelDialog = {
    "Open Model File", "Lightwave LWO files *.lwo", "*.lwo", "lwo", 1, 0};
static const FileDialogRequest openPosesDialog = {
    "Open Pose Files", "Lightwave LWO files *.lwo", "*.lwo", "lwo", 1, 0};
static const FileDialogRequest savePosesDialog = {
    "Save Pose Model Files (0001-0050)", "Lightwave OBJ files *.lwo", "*.lwo", "lwo", 0, 1};
static const FileDialogRequest saveSingleDialog = {
    "Save Single Model", "Lightwave LWO files *.lwo", "*.lwo", "lwo", 0, 1};
static const FileDialogRequest saveSequenceDialog = {
    "Save Model Seq", "Lightwave LWO files *.lwo", "*.lwo", "lwo", 0, 1};
static const FileDialogRequest saveGltfDialog = {
    "Save glTF Animation", "glTF binary files *.glb", "*.glb", "glb", 0, 1};
static const FileDialogRequest openSceneDialog = {
    "Open Scene File", "Tavrin Animation files *.scene", "*.scene", "scene", 1, 0};
static const FileDialogRequest openBreakdownDialog = {
    "Open Breakdown File", "Lip-sync breakdowns *.tsv *.json *.dat *.txt", "*.tsv *.json *.dat *.txt", "", 1, 0};
static const FileDialogRequest saveSceneDialog = {
    "Save Scene Files", "Tavrin Scene Files *.scene", "*.scene", "scene", 0, 1};

// A file that was named but refused by the dialog keeps its reason on the
// status line over the messages of the redraw and the edge list.
static void ShowRefusal()
{
    if (FileDialogRefusal()[0])
        ShowStatusNow("%s", FileDialogRefusal());
}

static const char* OwnName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The long loads and saves run as steps, each message shown as it comes.
static int LoadModelShowingSteps(const char* name, const char* templateFolder, char* why, size_t whySize)
{
    std::unique_ptr<ModelLoad> load(new ModelLoad);
    StartModelLoad(*load, name, templateFolder);
    ShowStaleStatus();
    while (ModelLoadStep(*load))
        ShowStaleStatus();
    snprintf(why, whySize, "%s", load->why);
    return load->result;
}

static void LoadPoseSetShowingSteps(const char* name, PoseSetReport* report)
{
    PoseSetLoad load;
    StartPoseSetLoad(load, name);
    ShowStaleStatus();
    while (PoseSetLoadStep(load))
        ShowStaleStatus();
    if (report) *report = load.report;
}

static void SavePoseSetShowingSteps(const char* name, char* why, size_t whySize)
{
    std::unique_ptr<PoseSetSave> save(new PoseSetSave);
    StartPoseSetSave(*save, name);
    ShowStaleStatus();
    while (PoseSetSaveStep(*save))
        ShowStaleStatus();
    snprintf(why, whySize, "%s", save->why);
    if (save->written == PoseSetSize) MarkPosesSaved();
}

// 5614 as "5,614": counts the user reads.
static std::string WithCommas(long long n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (int i = (int)digits.size() - 3; i > 0; i -= 3) digits.insert((size_t)i, ",");
    return (n < 0 ? "-" : "") + digits;
}

// A model file into the window's store: the model, the edge list in any
// case, and the undo copy. Returns LoadModel's result, with why as LoadModel
// leaves it (or the reason no copy for saving poses was kept).
static int LoadModelInWindow(const char* name, char* why, size_t whySize)
{
    why[0] = 0;
    int result = ModelNotLoaded;
    if (name && name[0]) {
        const std::string folder = DefaultTemplateFolder();
        result = LoadModelShowingSteps(name, folder.empty() ? nullptr : folder.c_str(), why, whySize);
        if (folder.empty() && result != ModelNotLoaded)
            snprintf(why, whySize, "Can't keep a copy of %s to save poses from: no home folder", name);
    }
    BuildEdgeList();
    ShowStaleStatus();
    if (vertexCount > 0) memcpy(undoCopy.data(), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount);
    // Undo never reaches back into another model.
    if (result != ModelNotLoaded) {
        ForgetStroke();
        ClearEditHistory();
    }
    if (result == ModelBaseLoaded) {
        MarkHeadSaved();
        MarkPosesSaved();
    }
    return result;
}

// GET "Model" after its dialog: the model (when one was chosen), the edge
// list in any case, and the undo copy. Returns true when a new base model
// was loaded, whose thumbnails must be rendered again. A reason to complain
// (why, empty when there is none) stays on the status line over the edge
// count.
static bool GetModelChosen(const char* name, char* why, size_t whySize)
{
    const int result = LoadModelInWindow(name, why, whySize);
    if (why[0]) ShowStatusNaming(why, name);
    return result == ModelBaseLoaded;
}

static bool GetPosesChosen(const char* name, PoseSetReport* report = nullptr)
{
    if (!name || !name[0]) return false;
    snprintf(posePath, sizeof posePath, "%.255s", name);
    if (vertexCount == 0) {
        ShowStatusNow("No model loaded: load a model before its poses");
        return false;
    }
    LoadPoseSetShowingSteps(name, report);
    MarkPosesSaved();
    return true;
}

// ---------------------------------------------------------------------------
// GET

// GET "Model"; complaint receives why the chosen file was not taken whole
// (the load's reason or the dialog's refusal), empty when nothing went wrong.
static void GetModel(char* complaint, size_t complaintSize)
{
    char name[DialogNameSize];
    RunFileDialog(openModelDialog, name, sizeof name);
    char why[ReasonSize] = "";
    // Also without a file: the edge list is rebuilt and the window repainted.
    char loaded[StatusTextSize + 1024] = "";
    if (GetModelChosen(name, why, sizeof why)) {
        ThumbnailsStale = 1;
        // Said last, so the load's own messages do not hide it; a reason
        // why something failed matters more and stays.
        const int rows = SurfacePanelRows();
        if (surfaceCount > rows)
            snprintf(loaded, sizeof loaded, "This model has %d surfaces; the surface panel has room for the first %d",
                     surfaceCount, rows);
        else
            snprintf(loaded, sizeof loaded, "Loaded %s: %s points, %s polygons", OwnName(name),
                     WithCommas(vertexCount).c_str(), WithCommas(faceCount).c_str());
    } else if (name[0] && !why[0]) {
        snprintf(loaded, sizeof loaded, "Loaded %s as the shown shape: %s points", OwnName(name),
                 WithCommas(vertexCount).c_str());
    }
    FullRedraw();
    if (loaded[0] && !why[0]) ShowStatusNow("%s", loaded);
    ShowRefusal();
    getModelState = 0;
    snprintf(complaint, complaintSize, "%s", why[0] ? why : FileDialogRefusal());
}

void GetModelCommand()
{
    char complaint[ReasonSize];
    GetModel(complaint, sizeof complaint);
}

// What a pose set's load found, as the user reads it.
static void SayPosesLoaded(const char* name, const PoseSetReport& report)
{
    char note[120] = "";
    if (report.missing > 0)
        snprintf(note, sizeof note, "; %d of %d files missing, each repeats the pose before it", (int)report.missing,
                 (int)PoseSetSize);
    if (report.otherPointCount > 0)
        snprintf(note + strlen(note), sizeof note - strlen(note), "; %d with another point count than the head's %s",
                 (int)report.otherPointCount, WithCommas(vertexCount).c_str());
    if (report.read == 0)
        ShowStatusNow("Can't read any file of the pose set of %s", OwnName(name));
    else
        ShowStatusNow("Loaded %d poses from %s%s", (int)report.read, OwnName(name), note);
}

void GetPosesCommand()
{
    char name[DialogNameSize];
    RunFileDialog(openPosesDialog, name, sizeof name);
    PoseSetReport report{};
    const bool loaded = GetPosesChosen(name, &report);
    if (loaded)
        ThumbnailsStale = 1;
    FullRedraw();
    if (loaded) SayPosesLoaded(name, report);
    ShowRefusal();
    getPosesState = 0;
}

// The scene file the work was last opened from or saved to: Ctrl+S saves there.
static char sceneFileName[4096] = "";

const char* CurrentSceneFile() { return sceneFileName; }
void ResetSceneFile() { sceneFileName[0] = 0; }

static bool FileExists(const char* name)
{
    struct stat st;
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

// Whether two names are one file that exists, however spelt.
static bool SameFile(const char* a, const char* b)
{
    size_t i = 0, j = 0;
    return a[0] && b[0] && FindSameFile({a}, {b}, &i, &j);
}

static void AddToList(std::string& list, const std::string& item)
{
    list += (list.empty() ? "" : ", ") + item;
}

// The files a scene names, loaded unless they are the ones loaded already (so
// what was done to them since stays); what went wrong is listed in trouble.
static void LoadSceneFiles(const Scene& scene, std::string& loaded, std::string& trouble, bool& newThumbnails)
{
    char why[ReasonSize];
    const char* model = scene.modelFile;
    bool modelReplaced = false;
    if (model[0] && !SameFile(model, modelPath)) {
        if (!FileExists(model)) {
            AddToList(trouble, std::string("can't find the model ") + model);
        } else {
            const int result = LoadModelInWindow(model, why, sizeof why);
            if (result == ModelNotLoaded) AddToList(trouble, why);
            else AddToList(loaded, OwnName(model));
            modelReplaced = result == ModelBaseLoaded;
            newThumbnails |= modelReplaced;
        }
    }
    // A new model starts with every pose at its neutral: its poses are read
    // again even when they are the ones loaded before.
    const char* poses = scene.poseFile;
    if (poses[0] && (modelReplaced || !SameFile(poses, posePath))) {
        PoseSetReport report{};
        if (!FileExists(poses)) {
            AddToList(trouble, std::string("can't find the poses ") + poses);
        } else if (!GetPosesChosen(poses, &report) || report.read == 0) {
            AddToList(trouble, std::string("no poses read from ") + OwnName(poses) +
                                   (vertexCount == 0 ? ": no model loaded" : ""));
        } else {
            char what[64];
            snprintf(what, sizeof what, "%d poses", (int)report.read);
            if (report.missing > 0) snprintf(what, sizeof what, "%d of %d poses", (int)report.read, (int)PoseSetSize);
            AddToList(loaded, what);
            newThumbnails = true;
        }
    }
    const char* sound = scene.soundFile;
    if (sound[0] && !(SoundLoaded && SameFile(sound, soundPath))) {
        char report[ReasonSize];
        if (!FileExists(sound)) AddToList(trouble, std::string("can't find the sound ") + sound);
        else if (!LoadSoundFile(sound, report, sizeof report)) AddToList(trouble, report);
        else AddToList(loaded, OwnName(sound));
    }
}

bool OpenSceneFile(const char* name)
{
    std::unique_ptr<Scene> scene(new Scene);
    SceneFromProgram(*scene);
    char why[ReasonSize];
    if (!ReadScene(name, *scene, why, sizeof why)) {
        FullRedraw();
        ShowStatusNow("Can't read %s: %s", OwnName(name), why);
        return false;
    }
    // The rate first: a sound's frames are counted at it.
    SceneIntoProgram(*scene);
    std::string loaded, trouble;
    bool newThumbnails = false;
    LoadSceneFiles(*scene, loaded, trouble, newThumbnails);
    // A sound just loaded set the range to its own length.
    FrameRangeState& r = FrameRange;
    if (scene->rangeRead) {
        r.startFrame = scene->startFrame;
        r.endFrame = scene->endFrame;
        if (r.startFrame >= r.endFrame) r.startFrame = r.endFrame - 1;
        printf("start=%d\n", r.startFrame);
        printf("end=%d\n", r.endFrame);
    }
    if (r.currentFrame < r.startFrame || r.currentFrame > r.endFrame) r.currentFrame = r.startFrame;
    // The view shows the scene's frame at once, not after the next step.
    ShowReadFrame();
    snprintf(sceneFileName, sizeof sceneFileName, "%s", name);
    MarkSceneSaved();
    if (newThumbnails) ThumbnailsStale = 1;
    LayoutButtonPanel();
    FullRedraw();
    char report[StatusTextSize];
    int n = snprintf(report, sizeof report, "Read %s: frames %d to %d at %g frames/s", OwnName(name), r.startFrame,
                     r.endFrame, (double)FrameRate);
    if (!loaded.empty() && n > 0 && (size_t)n < sizeof report)
        n += snprintf(report + n, sizeof report - (size_t)n, "; loaded %s", loaded.c_str());
    char silent[StatusTextSize];
    if (DescribeSilentFrames(silent, sizeof silent) && n > 0 && (size_t)n < sizeof report)
        n += snprintf(report + n, sizeof report - (size_t)n, "; %s", silent);
    if (!trouble.empty() && n > 0 && (size_t)n < sizeof report)
        snprintf(report + n, sizeof report - (size_t)n, "; %s", trouble.c_str());
    ShowStatusNow("%s", report);
    // The full names of files that were not found, which the line may cut.
    if (!trouble.empty()) fprintf(stderr, "tavrin: %s: %s\n", name, trouble.c_str());
    return true;
}

void GetSceneCommand()
{
    char name[DialogNameSize];
    const bool chosen = RunFileDialog(openSceneDialog, name, sizeof name);
    menuSharedState = 0;
    if (chosen) {
        OpenSceneFile(name);
        return;
    }
    FullRedraw();
    ShowRefusal();
}

void GetBreakdownCommand()
{
    char name[DialogNameSize];
    char report[2 * ReasonSize] = "";
    if (RunFileDialog(openBreakdownDialog, name, sizeof name)) {
        // The user's mouth-shape file is read for every import, so an edit
        // to it counts without a restart.
        std::unique_ptr<MouthShapeMap> map(new MouthShapeMap);
        Breakdown keys;
        char why[ReasonSize];
        OpenKeyStep("breakdown");
        const bool imported = LoadUserMouthShapes(*map, why, sizeof why) &&
                              ImportBreakdown(name, OwnName(name), ActiveTrack, map.get(), keys, why, sizeof why);
        CloseKeyStep();
        if (!imported)
            snprintf(report, sizeof report, "%s", why);
        else {
            const int n = snprintf(report, sizeof report, "%zu keys from %s on track %d", keys.keys.size(),
                                   OwnName(name), (int)ActiveTrack);
            // A range that ends before the last key would neither play the
            // end of the line nor save it in the scene: it grows to the key.
            int32_t last = keys.keys.empty() ? 0 : keys.keys.back().frame;
            if (last > MaxFrame) last = MaxFrame;
            if (last > FrameRange.endFrame) {
                FrameRange.endFrame = last;
                char silent[ReasonSize] = "";
                if (DescribeSilentFrames(silent + 2, sizeof silent - 2)) silent[0] = ';', silent[1] = ' ';
                if (n > 0 && (size_t)n < sizeof report)
                    snprintf(report + n, sizeof report - (size_t)n, "; the range now ends at frame %d%s", last, silent);
            }
        }
    }
    menuSharedState = 0;
    FullRedraw();
    ShowRefusal();
    if (report[0]) ShowStatusNow("%s", report);
}

// ---------------------------------------------------------------------------
// A file dropped on the window

static bool EndsWith(const std::string& name, const char* ending)
{
    const size_t n = strlen(ending);
    if (name.size() < n) return false;
    for (size_t i = 0; i < n; i++)
        if (tolower((unsigned char)name[name.size() - n + i]) != ending[i]) return false;
    return true;
}

// A pose file's name: stem.0001.lwo to stem.0050.lwo.
static bool IsPoseFileName(const std::string& name)
{
    if (!EndsWith(name, ".lwo") || name.size() < 9) return false;
    const std::string number = name.substr(name.size() - 9, 5);
    if (number[0] != '.') return false;
    for (int i = 1; i < 5; i++)
        if (!isdigit((unsigned char)number[i])) return false;
    const int pose = atoi(number.c_str() + 1);
    return pose >= 1 && pose <= PoseSetSize;
}

void OpenDroppedFile(const char* path)
{
    const std::string name = path;
    if (AppMode != ModeIdle) {
        ShowStatusNow("Can't open %s now: stop playing, recording or the preview first", OwnName(path));
        return;
    }
    // Each kind goes through its GET command, the dropped file as the dialog's answer.
    void (*command)() = nullptr;
    if (EndsWith(name, ".scene")) {
        OpenSceneFile(path);
        return;
    } else if (EndsWith(name, ".wav")) {
        command = [] { LoadSoundTrack(); };
    } else if (EndsWith(name, ".tsv") || EndsWith(name, ".json") || EndsWith(name, ".dat")) {
        command = GetBreakdownCommand;
    } else if (IsPoseFileName(name)) {
        command = GetPosesCommand;
    } else if (EndsWith(name, ".lwo")) {
        command = GetModelCommand;
    }
    if (!command) {
        ShowStatusNow("Can't open %s: drop a .scene, .wav, .lwo, .tsv, .json or .dat file", OwnName(path));
        return;
    }
    QueueDialogAnswer(path);
    command();
    ClearDialogAnswers();
}

// ---------------------------------------------------------------------------
// PUT

// Whether the outputs may be written: none is one of the loaded files and no
// two are one file. Says why not in why.
static bool MayWrite(const std::vector<NamedFile>& outputs, char* why, size_t whySize)
{
    return OutputsMayBeWritten(outputs, LoadedFiles(), OutputOwnName, why, whySize);
}

void PutPosesCommand()
{
    char name[DialogNameSize];
    char why[ReasonSize] = "";
    if (RunFileDialog(savePosesDialog, name, sizeof name)) {
        std::vector<NamedFile> outputs;
        for (const std::string& file : PoseSetFileNames(name))
            outputs.push_back({file, "pose file " + std::to_string(outputs.size() + 1)});
        if (MayWrite(outputs, why, sizeof why)) SavePoseSetShowingSteps(name, why, sizeof why);
    }
    FullRedraw();
    if (why[0]) {
        ShowStatusNaming(why, name);
    } else if (name[0]) {
        const std::vector<std::string> files = PoseSetFileNames(name);
        ShowStatusNow("Saved 50 poses: %s to %s", OwnName(files.front().c_str()), OwnName(files.back().c_str()));
    }
    putPosesState = 0;
}

static bool SaveSceneAs(const char* name)
{
    char why[ReasonSize];
    if (!MayWrite({{name, "the scene"}}, why, sizeof why)) {
        ShowStatusNow("%s", why);
        return false;
    }
    ShowStatusNow("saving %s.", name);
    std::unique_ptr<Scene> scene(new Scene);
    SceneForWriting(*scene);
    if (const int error = WriteScene(name, *scene)) {
        ShowStatusNow("Can't write %s: %s", OwnName(name), strerror(error));
        return false;
    }
    snprintf(sceneFileName, sizeof sceneFileName, "%s", name);
    MarkSceneSaved();
    char skipped[100];
    SceneFilesNotRecorded(*scene, name, skipped, sizeof skipped);
    if (skipped[0])
        ShowStatusNow("Saved %s, frames %d to %d; the path of %s is too long to keep in it", OwnName(name),
                      FrameRange.startFrame, FrameRange.endFrame, skipped);
    else
        ShowStatusNow("Saved %s, frames %d to %d", OwnName(name), FrameRange.startFrame, FrameRange.endFrame);
    return true;
}

void PutSceneCommand()
{
    char name[DialogNameSize];
    if (RunFileDialog(saveSceneDialog, name, sizeof name))
        SaveSceneAs(name);
    menuSharedState = 0;
}

bool SaveSceneCommand()
{
    if (sceneFileName[0]) return SaveSceneAs(sceneFileName);
    char name[DialogNameSize];
    const bool chosen = RunFileDialog(saveSceneDialog, name, sizeof name);
    RepaintPanels();
    ShowRefusal();
    return chosen && SaveSceneAs(name);
}

// Each frame of a sequence export is shown as a wireframe of the vertices
// the view draws, while the file is written.
static void ShowExportedFrame()
{
    visibleOnlyEval = 1;
    solidView = 0;
    SetupView();
    DrawView();
}

// After an export the view shows the head filled, in both buffers, whatever
// the user's drawing style.
static void ShowExportFinished()
{
    for (int i = 0; i < 2; i++) {
        visibleOnlyEval = 0;
        solidView = 1;
        SetupView();
        DrawView();
    }
}

void PutSingleModelCommand()
{
    char name[DialogNameSize];
    const bool chosen = RunFileDialog(saveSingleDialog, name, sizeof name);
    FullRedraw();
    char why[ReasonSize];
    if (chosen && !MayWrite({{name, "the model"}}, why, sizeof why)) {
        ShowStatusNow("%s", why);
    } else if (chosen) {
        const int32_t written = SaveSingleModel(name, why, sizeof why);
        ShowStaleStatus();
        ShowExportedFrame();
        ShowExportFinished();
        if (!written) {
            ShowStatusNaming(why, name);
        } else {
            ShowStatusNow("Saved %s: the head as shown, %s points", OwnName(name), WithCommas(vertexCount).c_str());
            MarkHeadSaved();
        }
    }
    menuSharedState = 0;
}

void PutModelSequenceCommand()
{
    char name[DialogNameSize];
    const bool chosen = RunFileDialog(saveSequenceDialog, name, sizeof name);
    FullRedraw();
    RebuildKeyLists();
    if (chosen) {
        std::vector<NamedFile> outputs;
        char frameName[4200];
        for (int32_t f = FrameRange.startFrame; f <= FrameRange.endFrame; f++)
            if (SequenceFrameName(name, f, frameName, sizeof frameName))
                outputs.push_back({frameName, "frame " + std::to_string(f)});
        char why[ReasonSize];
        if (!MayWrite(outputs, why, sizeof why)) {
            ShowStatusNow("%s", why);
        } else {
            std::unique_ptr<SequenceExport> e(new SequenceExport);
            StartSequenceExport(*e, name);
            ShowStaleStatus();
            while (SequenceExportStep(*e)) {
                ShowExportedFrame();
                ShowStaleStatus();
            }
            ShowExportFinished();
            if (e->why[0])
                ShowStatusNaming(e->why, name);
            else if (!outputs.empty())
                ShowStatusNow("Saved frames %d to %d: %s to %s", FrameRange.startFrame, FrameRange.endFrame,
                              OwnName(outputs.front().path.c_str()), OwnName(outputs.back().path.c_str()));
        }
    }
    putSequenceState = 0;
}

// The animation of the range as one glTF file, the weights blended between
// frames as most viewers expect.
void PutGltfCommand()
{
    char name[DialogNameSize];
    const bool chosen = RunFileDialog(saveGltfDialog, name, sizeof name);
    FullRedraw();
    ShowRefusal();
    RebuildKeyLists();
    char why[ReasonSize];
    if (chosen && !MayWrite({{name, "the glTF file"}}, why, sizeof why)) {
        ShowStatusNow("%s", why);
    } else if (chosen) {
        ShowStatusNow("saving %s.", name);
        GltfFigures figures;
        if (!SaveGltfAnimation(name, GltfLinear, &figures, why, sizeof why))
            ShowStatusNaming(why, name);
        else if (figures.targets == 0)
            ShowStatusNow("wrote %s: no pose moves the head, so it holds no animation", OwnName(name));
        else
            ShowStatusNow("wrote %s: %d morph targets, frames %d to %d, %.1f MB", OwnName(name), figures.targets,
                          FrameRange.startFrame, FrameRange.endFrame, (double)figures.bytes / (1024.0 * 1024.0));
    }
    menuSharedState = 0;
}

// ---------------------------------------------------------------------------
// The demo

bool DemoFolder(char* path, unsigned size)
{
    const std::string cache = UserCacheFolder();
    if (cache.empty())
        return false;
    const int n = snprintf(path, size, "%s/tavrin/demo", cache.c_str());
    return n > 0 && (unsigned)n < size;
}

bool LoadDemoAtStart()
{
    char folder[3500];
    if (!DemoFolder(folder, sizeof folder)) {
        ShowStatusNow("No home folder for the demo files");
        return false;
    }
    // Files that are missing or damaged (a full disk, an editor, a crash)
    // are written again, so the demo always starts on a whole head.
    char why[ReasonSize];
    if (!DemoFilesUsable(folder) && !WriteDemoFiles(folder, DemoIntoCache, why, sizeof why)) {
        ShowStatusNow("%s", why);
        return false;
    }
    // The three GET commands, with the demo files as the dialogs' answers.
    char name[4096];
    snprintf(name, sizeof name, "%s/head.lwo", folder);
    QueueDialogAnswer(name);
    // A complaint of the model's load (no copy for saving poses, say) must
    // outlive the messages of the poses and the scene.
    char complaint[StatusTextSize] = "";
    GetModel(complaint, sizeof complaint);
    snprintf(name, sizeof name, "%s/head.0001.lwo", folder);
    QueueDialogAnswer(name);
    GetPosesCommand();
    // The spoken line before the scene: loading a sound resets the range,
    // which the scene then sets to the line's frames.
    snprintf(name, sizeof name, "%s/talk.wav", folder);
    QueueDialogAnswer(name);
    if (!LoadSoundTrack() && !complaint[0]) snprintf(complaint, sizeof complaint, "%s", statusText);
    snprintf(name, sizeof name, "%s/talk.scene", folder);
    QueueDialogAnswer(name);
    GetSceneCommand();
    // The demo's scene is no file of the user's: Ctrl+S asks for a name.
    sceneFileName[0] = 0;
    // Dialogs the user opens start in the working folder, not the cache.
    SetDialogFolder("");
    FullRedraw();
    if (complaint[0]) ShowStatusNow("%s", complaint);
    return true;
}
