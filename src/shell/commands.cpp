// The GET and PUT file commands: dialog, then the loading or writing done by
// the formats and scene code, then the redraws and view steps around it.
#include "shell/commands.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "anim/phoneme_tracks.h"
#include "draw/primitives.h"
#include "base/status.h"
#include "formats/model_commands.h"
#include "formats/sequence_export.h"
#include "mesh/demo_head.h"
#include "mesh/mesh_store.h"
#include "mesh/view.h"
#include "draw/file_dialog.h"
#include "scene/scene_file.h"
#include "shell/startup.h"
#include "shell/window.h"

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
static const FileDialogRequest openSceneDialog = {
    "Open Scene File", "Tavrin Animation files *.scene", "*.scene", "scene", 1, 0};
static const FileDialogRequest saveSceneDialog = {
    "Save Scene Files", "Tavrin Scene Files *.scene", "*.scene", "scene", 0, 1};

// A file that was named but refused by the dialog keeps its reason on the
// status line over the messages of the redraw and the edge list.
static void ShowRefusal()
{
    if (FileDialogRefusal()[0])
        ShowStatusNow("%s", FileDialogRefusal());
}

// ---------------------------------------------------------------------------
// GET

void GetModelCommand()
{
    char name[DialogNameSize];
    RunFileDialog(openModelDialog, name, sizeof name);
    // Also without a file: the edge list is rebuilt and the window repainted.
    if (GetModelChosen(name)) {
        ThumbnailsStale = 1;
        // Said last, so the load's own messages do not hide it; a reason
        // why something failed matters more and stays.
        const int rows = SurfacePanelRows();
        if (surfaceCount > rows && strncmp(statusText, "Can't", 5) != 0)
            ShowStatusNow("This model has %d surfaces; the surface panel has room for the first %d", surfaceCount,
                          rows);
    }
    FullRedraw();
    ShowRefusal();
    getModelState = 0;
}

void GetPosesCommand()
{
    char name[DialogNameSize];
    RunFileDialog(openPosesDialog, name, sizeof name);
    if (GetPosesChosen(name))
        ThumbnailsStale = 1;
    FullRedraw();
    ShowRefusal();
    getPosesState = 0;
}

void GetSceneCommand()
{
    char name[DialogNameSize];
    if (RunFileDialog(openSceneDialog, name, sizeof name))
        GetSceneChosen(name);
    menuSharedState = 0;
    FullRedraw();
    ShowRefusal();
}

// ---------------------------------------------------------------------------
// PUT

void PutPosesCommand()
{
    char name[DialogNameSize];
    RunFileDialog(savePosesDialog, name, sizeof name);
    if (PutPosesChosen(name))
        ThumbnailsStale = 1;
    FullRedraw();
    putPosesState = 0;
}

void PutSceneCommand()
{
    char name[DialogNameSize];
    if (RunFileDialog(saveSceneDialog, name, sizeof name))
        PutSceneChosen(name);
    menuSharedState = 0;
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
    if (chosen) {
        SaveSingleModel(name);
        ShowExportedFrame();
        ShowExportFinished();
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
        SaveModelSequence(name, ShowExportedFrame);
        ShowExportFinished();
    }
    putSequenceState = 0;
}

// ---------------------------------------------------------------------------
// The demo

bool DemoFolder(char* path, unsigned size)
{
    const char* cache = getenv("XDG_CACHE_HOME");
    int n;
    if (cache && cache[0] == '/')
        n = snprintf(path, size, "%s/tavrin/demo", cache);
    else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/')
            return false;
        n = snprintf(path, size, "%s/.cache/tavrin/demo", home);
    }
    return n > 0 && (unsigned)n < size;
}

static bool DemoFilesPresent(const char* folder)
{
    char name[4096];
    struct stat st;
    snprintf(name, sizeof name, "%s/head.lwo", folder);
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    snprintf(name, sizeof name, "%s/talk.scene", folder);
    if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    for (int p = 1; p <= PoseSetSize; p++) {
        snprintf(name, sizeof name, "%s/head.%04d.lwo", folder, p);
        if (stat(name, &st) != 0 || !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

bool LoadDemoAtStart()
{
    char folder[3500];
    if (!DemoFolder(folder, sizeof folder)) {
        ShowStatusNow("No home folder for the demo files");
        return false;
    }
    if (!DemoFilesPresent(folder) && !WriteDemoFiles(folder)) {
        // WriteDemoFiles has put its reason on the status line.
        return false;
    }
    // The three GET commands, with the demo files as the dialogs' answers.
    char name[4096];
    snprintf(name, sizeof name, "%s/head.lwo", folder);
    QueueDialogAnswer(name);
    GetModelCommand();
    snprintf(name, sizeof name, "%s/head.0001.lwo", folder);
    QueueDialogAnswer(name);
    GetPosesCommand();
    snprintf(name, sizeof name, "%s/talk.scene", folder);
    QueueDialogAnswer(name);
    GetSceneCommand();
    // Show the scene's first frame as animated, not the bare neutral.
    RebuildKeyLists();
    // Dialogs the user opens start in the working folder, not the cache.
    SetDialogFolder("");
    FullRedraw();
    return true;
}
