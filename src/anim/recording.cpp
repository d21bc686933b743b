// Performance recording and TEST MODE. The steps keep the mode machine
// consistent: a mode that should end does end.
#include "anim/recording.h"

#include "base/modes.h"

void StartRecording() {}
void StartTestMode() {}

void RecordTick()
{
    if (AppMode == ModeRecord && InputTable[InputRecordState] == 3) {
        InputTable[InputRecordState] = 0;
        AppMode = ModeIdle;
    }
}

void TestTick()
{
    if (AppMode == ModeTest && InputTable[InputTestState] == 2) {
        InputTable[InputTestState] = 0;
        AppMode = ModeIdle;
    }
}
