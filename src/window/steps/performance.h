// Recording a performance channel live and TEST MODE: the window's steps.
#pragma once

// The X key in ModeIdle and the record button: the frame timer runs, the
// record lamp lights, ModeRecord, and the current group's channel is enabled.
void StartRecording();
// The T key in ModeIdle and the TEST button: ModeTest, and the head shows the
// group's blend under the mouse at once. The button also says how to leave.
void StartTestMode(int fromButton);
// Run after every message while AppMode is ModeRecord (and by the mode tick in
// ModeRotateView, where only the finishing step can act): records one frame,
// finishes at the end frame, aborts when InputRecordState is 3.
void RecordTick();
// Run by the mode tick while AppMode is ModeTest: the blend under the mouse;
// with InputTestState 2 the last one, and back to ModeIdle.
void TestTick();
