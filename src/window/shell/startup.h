// Start-up defaults, the menu table, and the two commands that belong to no
// other subsystem.
#pragma once

#include <cstdint>

// Button-panel frame defaults, OverlayUnits.
enum { PanelDefaultX = 0, PanelDefaultY = 0, PanelDefaultWidth = 1280, PanelDefaultHeight = 49 };

// Momentary menu states: the click sets one to 1, its command sets it back.
// One state is shared by most items; the file commands have their own.
extern int32_t menuSharedState;
extern int32_t putSequenceState;
extern int32_t putPosesState;
extern int32_t getModelState;
extern int32_t getPosesState;
extern int32_t getAudioState;
extern int32_t editNeutralState;
extern int32_t replaceNeutralState;
extern int32_t deformPosesState;

void StartUp();          // once, from window creation, after InitGlState
void BuildMenuTable();
[[noreturn]] void QuitNow();
void RefreshPoses();
