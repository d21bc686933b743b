// Circle selection and the deformation brushes. The steps enter and leave
// their modes the way the mode machine expects.
#include "tools/deform_tools.h"

#include "draw/boxes.h"
#include "base/modes.h"
#include "mesh/view_state.h"

int32_t ToolTranslate = 1;
int32_t ToolInflate = 0;
int32_t ToolToNeutral = 0;
int32_t ToolSharpenSmooth = 0;

int32_t AnchorVertex = -1;

void BeginCircleSelect()
{
    SelectCentre[0] = (float)InputQuery(InputMouseX);
    SelectCentre[1] = (float)InputQuery(InputMouseY);
    AppMode = ModeSelectCircle;
}

void CircleSelectStep()
{
    if (InputQuery(InputBothButtons) != 1)
        AppMode = ModeIdle;
}

void BeginDeform()
{
    AppMode = ModeDeform;
}

void DeformStep()
{
    if (InputQuery(InputRightButton) == 2) {
        AppMode = ModeIdle;
        InputTable[InputRightButton] = 0;
    }
}
