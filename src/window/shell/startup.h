// Start-up defaults, the menu table, and the two commands that belong to no
// other subsystem.
#pragma once

#include <cstdint>

// Button-panel frame defaults, OverlayUnits.
enum { PanelDefaultX = 0, PanelDefaultY = 0, PanelDefaultWidth = 1280, PanelDefaultHeight = 49 };

void StartUp();          // once, from window creation, after InitGlState
void BuildMenuTable();
[[noreturn]] void QuitNow();
// Before EXIT and the window's close: true when nothing is unsaved, or the
// user chose to quit without saving, or saved the scene when asked; false to
// stay (Cancel, or the save did not happen).
bool MayQuit();
void RefreshPoses();
