// Circle selection and the four deformation brushes.
#pragma once

#include <cstdint>

// Radio states of the TOOL menu; exactly one is 1 (Translate at start).
extern int32_t ToolTranslate;
extern int32_t ToolInflate;
extern int32_t ToolToNeutral;
extern int32_t ToolSharpenSmooth;

extern int32_t AnchorVertex;    // -1 until the first selection

// Mode-tick step 7: both buttons down, from any other mode.
void BeginCircleSelect();
// Step 15, in ModeSelectCircle: grows the circle, selects on release.
void CircleSelectStep();
// Step 16: right press in ModeIdle without the left button.
void BeginDeform();
// Step 17: the drag and its release in ModeDeform.
void DeformStep();
