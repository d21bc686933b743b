// The program's window: opens it, runs the message loop, returns the exit
// status (0 after closing the window).
#pragma once

int RunWindow(int argc, char** argv);
