#include "core/mesh/view_state.h"

#include "core/mesh/view_math.h"

// Camera and style: start values at every start.
float viewScale = 0.5f;
Vec3f viewCentre = {0, 0, 0};
float viewPitch = 0;
float viewYaw = 180;
float viewRoll = 0;
int32_t solidView = 0;
int32_t solidPreference = 0;
float viewMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
float viewInverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
int32_t circlePending = 1;
float SelectCentre[2];
float SelectRadius = 0;
Vec3f boundsMin = {0, 0, 0};
Vec3f boundsMax = {0, 0, 0};

int FitViewToBounds(Vec3f min, Vec3f max)
{
    return FitScaleAndCentre(min, max, &viewScale, &viewCentre);
}

void ZoomToFit(int32_t selectedOnly)
{
    if (CountedBox(selectedOnly, &boundsMin, &boundsMax) > 0)
        FitViewToBounds(boundsMin, boundsMax);
}
