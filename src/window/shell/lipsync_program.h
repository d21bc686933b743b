// `tavrin lipsync` as the window program runs it: the sound decoded by the
// platform, as the window plays it, then the command line's lipsync.
#pragma once

// argv[0] is "lipsync". Returns the process exit status.
int RunLipsyncProgram(int argc, char** argv);
