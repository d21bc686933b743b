// Start-up defaults, the menu table, and the two commands that belong to no
// other subsystem.
#pragma once

void StartUp();          // once, from window creation, after InitGlState
void BuildMenuTable();
[[noreturn]] void QuitNow();
void RefreshPoses();
