// The program's window: opens it, runs the message loop, returns the exit
// status (0 after closing the window).
#pragma once

int RunWindow(int argc, char** argv);

void OnResize(int width, int height);
void InitGlState();            // the two lights and material list 2

// The window in three pieces, so tests drive the same event path the loop uses.
// OpenWindow creates the window and context (of the given client size, or
// FirstWindowSize for the screen when it is 0), runs start-up and paints;
// returns false when the window or context cannot be made.
bool OpenWindow(int width = 0, int height = 0);
// The window's first client size: the largest of the overlay's 1296 x 1020
// proportions within 85 % of a screen of screenWidth x screenHeight, and
// never below 800 x 600.
void FirstWindowSize(int screenWidth, int screenHeight, int* width, int* height);
// Takes one event (blocking when wait is true), runs the loop's steps for it
// (the recording step, then the playing and preview ticks), dispatches it,
// and composes what the steps left stale. A repaint request is answered once
// the queue is empty, as a paint message is.
enum PumpResult { PumpEmpty = 0, PumpHandled = 1, PumpQuit = -1 };
PumpResult PumpOneEvent(bool wait);
// Shut-down: releases the context and closes the window.
void CloseWindow();
