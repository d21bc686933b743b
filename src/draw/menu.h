// The menu column at the left of the window and its pull-down lists.
#pragma once

void DrawMenuBar();
// Run by the mode tick in ModeIdle and again in ModeMenu.
void MenuStep();
