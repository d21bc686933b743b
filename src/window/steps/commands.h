// The file commands of the GET and PUT menus: each runs its dialog, hands the
// chosen name to the loader or writer, and redraws as the command requires.
#pragma once

void GetModelCommand();
void GetPosesCommand();
void GetSceneCommand();
void GetBreakdownCommand();
void PutModelSequenceCommand();
void PutPosesCommand();
void PutSceneCommand();
void PutSingleModelCommand();
void PutGltfCommand();

// The folder of the demo files: $XDG_CACHE_HOME/tavrin/demo, or
// ~/.cache/tavrin/demo. Returns false when there is no home folder.
bool DemoFolder(char* path, unsigned size);

// `tavrin --demo`, once the window is open: writes the demo files into the
// demo folder if any is missing, then loads them as GET "Model", GET "Poses",
// GET "Audio file" and GET "Scene" would. Returns false (with the reason on
// the status line) when the files could not be written.
bool LoadDemoAtStart();
