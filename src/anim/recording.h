// Live performance recording and TEST MODE.
#pragma once

// The X key in ModeIdle and the record button: sets ModeRecord.
void StartRecording();
// The T key in ModeIdle and the TEST button: sets ModeTest and runs the mode tick.
void StartTestMode();
// Run after every message while AppMode is ModeRecord (and by the mode tick in ModeRotateView).
void RecordTick();
// Run by the mode tick while AppMode is ModeTest.
void TestTick();
