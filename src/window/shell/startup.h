// Start-up defaults, the menu table, and the two commands that belong to no
// other subsystem.
#pragma once

#include <cstdint>

// Button-panel frame defaults, OverlayUnits.
enum { PanelDefaultX = 0, PanelDefaultY = 0, PanelDefaultWidth = 1280, PanelDefaultHeight = 49 };

void StartUp();          // once, from window creation, after InitGlState
void BuildMenuTable();
[[noreturn]] void QuitNow();
void RefreshPoses();
