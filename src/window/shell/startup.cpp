// Start-up: every subsystem to its initial state, the menu table, the button
// panel. It draws nothing that stays visible; the first paint does that.
#include "window/shell/startup.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "core/anim/channels.h"
#include "core/anim/interpolation.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim/timeline.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/status.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "core/scene/saved_work.h"
#include "core/sculpt/edit_history.h"
#include "core/sculpt/sculpt.h"
#include "core/time/sound.h"
#include "core/time/sound_envelope.h"
#include "core/time/transport.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/menu.h"
#include "window/draw/primitives.h"
#include "window/panels/phoneme_strip.h"
#include "window/draw/question.h"
#include "window/panels/pose_panel.h"
#include "window/shell/input.h"
#include "window/panels/preview.h"
#include "window/panels/surface_panel.h"
#include "window/screen/screen.h"
#include "window/steps/commands.h"
#include "window/steps/deform_tools.h"
#include "window/steps/menu_steps.h"
#include "window/steps/preview_capture.h"
#include "window/steps/sound_breakdown.h"
#include "window/steps/sound_track.h"
#include "window/steps/view_steps.h"

// The resets come first and the saved marks after them, so UnsavedChanges reports nothing until
// the user edits. Then come the GL defaults, the menu bar and the button panel, which is laid out
// before it is drawn into the back buffer.
void StartUp()
{
    // Every part's state at its start values, so that a window opened again
    // in the same process begins as the first one did.
    ResetSharedState();
    ResetStatus();
    ResetMeshStore();
    ResetViewState();
    ResetPhonemeTracks();
    ResetPhonemeSegments();
    ResetChannels();
    ResetSoundEnvelope();
    ResetTakeClock();
    ResetTimeline();
    ResetStripZoom();
    ResetSculpt();
    ClearEditHistory();
    ResetPosePanel();
    ResetMenuState();
    EmptyThumbnailCache();
    EmptyPreviewStore();
    ResetSceneFile();
    ResetHelp();
    ResetSurfacePanel();
    // The work as it starts is no work to lose.
    MarkSceneSaved();
    MarkHeadSaved();
    MarkPosesSaved();

    // glCullFace only names the face to drop when culling is on; InitGlState leaves culling
    // disabled.
    SetShading(1);
    glCullFace(GL_BACK);
    ModelviewMode(0);
    ResetOverlay();
    SetDither(1);

    BuildMenuTable();

    // The panel frame goes back to its defaults before LayoutButtonPanel places the buttons in it,
    // so a frame changed in an earlier window does not carry over.
    ButtonPanel.x = PanelDefaultX;
    ButtonPanel.y = PanelDefaultY;
    ButtonPanel.width = PanelDefaultWidth;
    ButtonPanel.height = PanelDefaultHeight;
    LayoutButtonPanel();
    DrawToBack();
    DrawButtonPanel();
    // Because of this flag the first PaintMessage redraws the pose pictures, and it clears the
    // flag.
    ThumbnailsStale = 1;
    // The first paint shows it: a first start is an empty view otherwise.
    snprintf(statusText, StatusTextSize, "%s",
             "No model yet: GET > Model opens a head, tavrin --demo a demo");
}

[[noreturn]] void QuitNow()
{
    // The process ends here. What was printed still goes out: _Exit does not
    // flush, and a standard output that is a file or a pipe holds its lines
    // until it is flushed.
    fflush(nullptr);
    // std::_Exit runs no atexit handlers and no destructors of static objects; the exit status is
    // 1 on every path that reaches here.
    std::_Exit(1);
}

// Example: parts holding only UnsavedHead gives headChanged true and sceneChanged false. The
// detail then points to PUT Single Model and PUT Poses, only Quit and Cancel are offered, and the
// result is true only for the first choice.
bool MayQuit()
{
    const int parts = UnsavedChanges();
    if (!parts)
        return true;
    char what[64];
    DescribeUnsavedChanges(parts, what, sizeof what);
    char question[160];
    snprintf(question, sizeof question, "Not saved since the last save: %s.", what);
    // Keys and channels are saved with the scene and the head and poses are not, so only the first
    // pair makes a scene save worth offering.
    const bool sceneChanged = parts & (UnsavedKeys | UnsavedChannels);
    const bool headChanged = parts & (UnsavedHead | UnsavedPoses);
    const char* detail = !headChanged ? "Save the scene before quitting?"
                         : sceneChanged ? "Save the scene now? The head and poses are saved only with PUT."
                                        : "The head is saved with PUT Single Model, the poses with PUT Poses.";
    static const QuestionChoice withSave[] = {
        {"Save scene (S)", KeyS}, {"Quit, don't save (Q)", KeyQ}, {"Cancel (Esc)", KeyEsc}};
    static const QuestionChoice withoutSave[] = {{"Quit, don't save (Q)", KeyQ}, {"Cancel (Esc)", KeyEsc}};
    if (!sceneChanged) {
        // The answer is the index of the chosen entry: 0 is Quit here and 1 is Cancel.
        const int answer = AskInWindow(question, detail, withoutSave, 2);
        // The question is drawn in the window, so the panels are repainted before returning,
        // whatever the answer.
        RepaintPanels();
        return answer == 0;
    }
    const int answer = AskInWindow(question, detail, withSave, 3);
    RepaintPanels();
    if (answer == 0)
        return SaveSceneCommand() && !(UnsavedChanges() & (UnsavedKeys | UnsavedChannels));
    return answer == 1;
}

// Marking the thumbnails stale makes FullRedraw draw the pose pictures anew; the menu state is
// then cleared, as every item does with its own slot.
void RefreshPoses()
{
    ThumbnailsStale = 1;
    FullRedraw();
    menuSharedState = 0;
}

// ---------------------------------------------------------------------------
// The menu commands that are small enough to live beside the table.

static void ToggleSolidItem() { ToggleSolidCommand(); menuSharedState = 0; }
// Each item runs its command and then zeroes the state slot the table registered it with, here
// menuSharedState.
static void ZoomSelectItem() { ZoomSelectCommand(); menuSharedState = 0; }
static void ZoomExtentsItem() { ZoomExtentsCommand(); menuSharedState = 0; }

// The change is bracketed by OpenKeyStep and CloseKeyStep under one name, and the status shows it
// at once.
static void ClearPhonemesItem()
{
    OpenKeyStep("clear phonemes");
    ClearPhonemes();
    CloseKeyStep();
    ShowStatusNow("phonemes cleared");
    menuSharedState = 0;
}

static void ClearPerformancesItem()
{
    OpenKeyStep("clear performance");
    ClearCurrentChannel();
    CloseKeyStep();
    // The status names the group whose channel was just cleared, picked by CurrentChannel.
    ShowStatusNow("performance of %s cleared", GroupNames[CurrentChannel]);
    // Both buffers show the channel's bar switched off.
    DrawGroupBarsBothBuffers();
    menuSharedState = 0;
}

// The TOOL radio group: exactly one is 1.
static void ChooseTool(int32_t* chosen)
{
    // All four flags are zeroed before the chosen one is set; the same flags are the TOOL items'
    // state slots in the table.
    ToolTranslate = ToolInflate = ToolToNeutral = ToolSharpenSmooth = 0;
    *chosen = 1;
}
static void TranslateItem() { ChooseTool(&ToolTranslate); }
static void InflateItem() { ChooseTool(&ToolInflate); }
static void ToNeutralItem() { ChooseTool(&ToolToNeutral); }
static void SharpenSmoothItem() { ChooseTool(&ToolSharpenSmooth); }

// SetSpeed changes the end frame: the panel's number boxes show it.
static void ApplySpeed(float rate)
{
    SetSpeed(rate);
    LayoutButtonPanel();
    // The status changes only when DescribeSilentFrames returns true; otherwise it is left as it
    // was.
    char silent[200];
    if (DescribeSilentFrames(silent, sizeof silent))
        ShowStatusNow("%s", silent);
}
// The rates are the film, NTSC and PAL frame rates per second.
static void FilmItem() { ApplySpeed(24.0f); }
static void NtscItem() { ApplySpeed(30.0f); }
static void PalItem() { ApplySpeed(25.0f); }

static void CreatePreviewItem() { CreatePreview(); menuSharedState = 0; }
// These items clear the slot they are registered with in the table, such as getAudioState, rather
// than menuSharedState.
static void AudioFileItem() { LoadSoundTrack(); getAudioState = 0; }
static void EditNeutralItem() { EditNeutralItemCommand(); editNeutralState = 0; }
static void ReplaceNeutralItem() { ReplaceNeutralItemCommand(); replaceNeutralState = 0; }
static void DeformPosesItem() { DeformPosesItemCommand(); deformPosesState = 0; }
static void StabilizePosesItem() { StabilizePosesItemCommand(); menuSharedState = 0; }
static void UndoItem() { UndoItemCommand(); menuSharedState = 0; }
static void RedoItem() { RedoItemCommand(); menuSharedState = 0; }
static void BreakdownFromSoundItem() { BreakdownFromSoundCommand(); menuSharedState = 0; }

// The card is only asked for here; MenuColumnStep shows it after FinishMenuCommand, so it lands
// over the repainted window.
static void HelpItem()
{
    menuSharedState = 0;
    helpRequested = 1;
}

// QuitNow does not return, so the slot is cleared only when MayQuit chose to stay.
static void QuitItem()
{
    if (MayQuit())
        QuitNow();
    menuSharedState = 0;
}

// Each menu is a title with items, and each item has a label, the state slot passed with it and
// the command run when it is chosen. Menus are appended in table order.
void BuildMenuTable()
{
    struct Item { const char* label; int32_t* state; void (*command)(); };
    struct Menu { const char* title; std::initializer_list<Item> items; };
    const Menu table[] = {
        {"EXIT", {{"Really", &menuSharedState, QuitItem}}},
        {"VIEW", {{"refresh poses", &menuSharedState, RefreshPoses},
                  {"toggle solid", &menuSharedState, ToggleSolidItem},
                  {"zoom select", &menuSharedState, ZoomSelectItem},
                  {"zoom extents", &menuSharedState, ZoomExtentsItem},
                  {"create preview", &menuSharedState, CreatePreviewItem},
                  {"keys and mouse (?)", &menuSharedState, HelpItem}}},
        {"PUT", {{"Model sequence", &putSequenceState, PutModelSequenceCommand},
                 {"Poses", &putPosesState, PutPosesCommand},
                 {"Scene", &menuSharedState, PutSceneCommand},
                 {"Single Model", &menuSharedState, PutSingleModelCommand},
                 {"glTF animation", &menuSharedState, PutGltfCommand}}},
        {"GET", {{"Model", &getModelState, GetModelCommand},
                 {"Poses", &getPosesState, GetPosesCommand},
                 {"Audio file", &getAudioState, AudioFileItem},
                 {"Scene", &menuSharedState, GetSceneCommand},
                 {"Breakdown", &menuSharedState, GetBreakdownCommand},
                 {"Breakdown from sound", &menuSharedState, BreakdownFromSoundItem}}},
        {"TOOL", {{"Translate", &ToolTranslate, TranslateItem},
                  {"Inflate", &ToolInflate, InflateItem},
                  {"To Neutral", &ToolToNeutral, ToNeutralItem},
                  {"sharpen/smooth", &ToolSharpenSmooth, SharpenSmoothItem}}},
        {"EDIT", {{"Edit Neutral", &editNeutralState, EditNeutralItem},
                  {"Replace Neutral", &replaceNeutralState, ReplaceNeutralItem},
                  {"Deform Poses", &deformPosesState, DeformPosesItem},
                  {"clear phonemes", &menuSharedState, ClearPhonemesItem},
                  {"clear performances", &menuSharedState, ClearPerformancesItem},
                  {"stabilize poses", &menuSharedState, StabilizePosesItem},
                  {"undo", &menuSharedState, UndoItem},
                  {"redo", &menuSharedState, RedoItem}}},
        {"SPEED", {{"Film", &SpeedFilm, FilmItem},
                   {"NTSC Video", &SpeedNtsc, NtscItem},
                   {"PAL Video", &SpeedPal, PalItem}}},
    };
    StartMenuBar(5, 250, MenuTitleWidth);
    // One record serves every menu in turn: MakeMenu starts it with the title, AddMenuItem fills
    // it, and AppendMenu adds it to the bar.
    static MenuRecord record;   // 16 KB: kept off the stack
    for (const Menu& menu : table) {
        MakeMenu(&record, menu.title);
        for (const Item& item : menu.items)
            AddMenuItem(&record, item.label, item.state, item.command);
        AppendMenu(&record);
    }
}
