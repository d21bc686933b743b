// The program's window: opens it, runs the message loop, returns the exit
// status (0 after closing the window).
#pragma once

int RunWindow(int argc, char** argv);

void OnResize(int width, int height);
void InitGlState();            // the two lights and material list 2

// The window in three pieces, so tests drive the same event path the loop uses.
// OpenWindow creates the window and context, runs start-up and paints;
// returns false when the window or context cannot be made.
bool OpenWindow();
// Takes one event (blocking when wait is true), runs the loop's steps for it
// (the recording step, then the playing and preview ticks), dispatches it,
// and composes what the steps left stale. A repaint request is answered once
// the queue is empty, as a paint message is.
enum PumpResult { PumpEmpty = 0, PumpHandled = 1, PumpQuit = -1 };
PumpResult PumpOneEvent(bool wait);
// Shut-down: releases the context and closes the window.
void CloseWindow();
