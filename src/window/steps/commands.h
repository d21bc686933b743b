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

// Opens a scene and the work it names: reads it (as GET "Scene"), loads the
// model, the pose set and the sound it records unless they are loaded
// already, shows its current frame and says what was loaded and what was not
// found. Returns false (with the reason on the status line) when the file
// holds no readable scene; nothing changes then.
bool OpenSceneFile(const char* name);
// Ctrl+S: writes the scene to the file it was last opened from or saved to;
// the first time, asks for a name as PUT "Scene" does. Returns true once written.
bool SaveSceneCommand();
// A file dropped on the window, opened by its kind: a .scene as a scene, a
// .wav as the sound, a .tsv, .json or .dat as a breakdown, a .lwo as the
// model, or as the pose set when its name ends in .0001.lwo to .0050.lwo.
void OpenDroppedFile(const char* path);
// That file's name, empty before the first open or save.
const char* CurrentSceneFile();
void ResetSceneFile();

// The folder of the demo files: $XDG_CACHE_HOME/tavrin/demo, or
// ~/.cache/tavrin/demo. Returns false when there is no home folder.
bool DemoFolder(char* path, unsigned size);

// `tavrin --demo`, once the window is open: writes the demo files into the
// demo folder if any is missing, then loads them as GET "Model", GET "Poses",
// GET "Audio file" and GET "Scene" would. Returns false (with the reason on
// the status line) when the files could not be written.
bool LoadDemoAtStart();
