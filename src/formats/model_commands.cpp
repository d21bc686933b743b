#include "formats/model_commands.h"

int LoadModel(const char*) { return ModelNotLoaded; }
bool LoadPoseFile(const char*, int32_t*) { return false; }
int32_t LoadPoseSet(const char*) { return 0; }
int32_t SavePoseSet(const char*) { return 0; }
void PoseSetStem(const char*, char* stem, size_t size) { if (size) stem[0] = 0; }
bool GetModelChosen(const char*) { return false; }
bool GetPosesChosen(const char*) { return false; }
bool PutPosesChosen(const char*) { return false; }
