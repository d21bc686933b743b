#include "core/mesh/view_state.h"

#include "core/mesh/view_math.h"

#include <cstring>

// Program: camera and style from start-up on (ResetViewState); each model
// loaded fits the camera, whose box is kept with it.
float viewScale = 0.5f;
Vec3f viewCentre = {0, 0, 0};
float viewPitch = 0;
float viewYaw = 180;
float viewRoll = 0;
int32_t solidView = 0;
int32_t solidPreference = 0;
Vec3f boundsMin = {0, 0, 0};
Vec3f boundsMax = {0, 0, 0};
// Stroke: the circle of the last circle drag.
int32_t circlePending = 1;
float SelectCentre[2];
float SelectRadius = 0;
// Frame: the matrices of the last draw.
float viewMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
float viewInverse[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

void ResetViewState()
{
    viewScale = 0.5f;
    viewCentre = {0, 0, 0};
    viewPitch = 0;
    viewYaw = 180;
    viewRoll = 0;
    solidView = 0;
    solidPreference = 0;
    boundsMin = boundsMax = {0, 0, 0};
    circlePending = 1;
    SelectCentre[0] = SelectCentre[1] = 0;
    SelectRadius = 0;
    static const float identity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    memcpy(viewMatrix, identity, sizeof identity);
    memcpy(viewInverse, identity, sizeof identity);
}

int FitViewToBounds(Vec3f min, Vec3f max)
{
    return FitScaleAndCentre(min, max, &viewScale, &viewCentre);
}

void ZoomToFit(int32_t selectedOnly)
{
    if (CountedBox(selectedOnly, &boundsMin, &boundsMax) > 0)
        FitViewToBounds(boundsMin, boundsMax);
}
