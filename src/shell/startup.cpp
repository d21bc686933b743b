// Placeholder: the full start-up sequence and menu table are being built.
#include "shell/startup.h"

#include <cstdlib>

#include "mesh/mesh_store.h"

void StartUp()
{
    AllocateMeshStore(1000, 1000);
    vertexCount = 0;
    faceCount = 0;
}

void BuildMenuTable() {}

void QuitNow()
{
    std::_Exit(1);
}

void RefreshPoses() {}
