// The phoneme strip, drawn by the window's composition, by every transport
// step and after every key edit, and clicked from the mode tick. It reads the
// per-frame tracks directly (fifteen lookups a row) and the sound's envelope
// per frame, so it costs the same whatever the keys and the sound.
#include "window/panels/phoneme_strip.h"

#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "core/mesh/mesh_store.h"
#include "core/time/sound_envelope.h"

// The envelope of each shown frame, behind everything else: a frame's lowest
// and highest sample from the zero line, scaled so the loudest frame of the
// sound fills the strip's reach.
static void DrawEnvelope(int current)
{
    if (!SoundLoaded)
        return;
    SetColour(StripWave.r, StripWave.g, StripWave.b);
    for (int i = 0; i < StripCells; i++) {
        const int fr = current - StripCurrentCell + i;
        float low, high;
        if (fr < 1 || fr > MaxFrame || !EnvelopeAtFrame(fr, FrameRate, &low, &high))
            continue;
        const int x = StripX0 + StripCellPitch * i;
        const int y0 = StripWaveMid + (int)(low * (float)StripWaveReach);
        const int y1 = StripWaveMid + (int)(high * (float)StripWaveReach);
        // Half a pitch either side, less a unit, so neighbouring frames stay apart.
        if (y1 > y0)
            FillRect(x - StripCellPitch / 2 + 1, y0, x + StripCellPitch / 2, y1);
    }
}

void DrawPhonemeStrip(int)
{
    const int current = FrameRange.currentFrame;
    ResetOverlay();
    SetColour(StripBackground.r, StripBackground.g, StripBackground.b);
    FillRect(StripX0, StripY0, StripX1, StripY1);
    DrawEnvelope(current);

    SetColour(50, 50, 52);
    for (int x : {485, 486, 559, 560}) {
        MoveTo(x, StripY0);
        LineTo(x, StripY1);
    }
    SetColour(80, 80, 100);
    for (int y : {StripTrack1Baseline, StripTrack2Baseline}) {
        MoveTo(0, y);
        LineTo(StripX1, y);
    }

    static const int baselines[2] = {StripTrack1Baseline, StripTrack2Baseline};
    static const int labels[2] = {StripTrack1Label, StripTrack2Label};
    for (int t = 0; t < 2; t++) {
        const int base = baselines[t];
        for (int i = 0; i < StripCells; i++) {
            const int fr = current - StripCurrentCell + i;
            const int fc = fr < 1 ? 1 : fr > MaxFrame ? MaxFrame : fr;
            const int32_t pose = PhonemeTrack[t][fc];
            if (pose < 0 || fr < 1 || fr > MaxFrame)
                continue;
            const int x = StripX0 + StripCellPitch * i;
            SetColour(80, 80, 100);
            MoveTo(x, base - 2);
            LineTo(x, base + 2);
            SetColour(55, 55, 50);
            if (pose == RestPoseIndex) {
                // The rest pose has no label of its own: an open square and a
                // grey word mark where the mouth closes.
                MoveTo(x - 3, base - 3);
                LineTo(x + 3, base - 3);
                LineTo(x + 3, base + 3);
                LineTo(x - 3, base + 3);
                LineTo(x - 3, base - 3);
                SetColour(StripRestLabel.r, StripRestLabel.g, StripRestLabel.b);
                SetTextPosition(x - 7, labels[t]);
                DrawText("rest");
                continue;
            }
            FillRect(x - 3, base - 3, x + 3, base + 3);
            SetColour(0, 0, 0);
            SetTextPosition(x - 7, labels[t]);
            DrawText(PoseLabel(pose));
        }
    }

    // The row labels: the active track's box sunken.
    const Vec3f box1[2] = {{3, 123, 0}, {43, 183, 0}};
    const Vec3f box2[2] = {{3, 184, 0}, {43, 243, 0}};
    if (ActiveTrack == 1) {
        DrawSunkenBox(box1[0], box1[1]);
        DrawRaisedBox(box2[0], box2[1]);
    } else {
        DrawRaisedBox(box1[0], box1[1]);
        DrawSunkenBox(box2[0], box2[1]);
    }
    SetColour(0, 128, 0);
    SetTextPosition(18, 138);
    DrawText("1");
    SetTextPosition(18, 199);
    DrawText("2");
    ResetOverlay();
}

void DrawStripAtCurrentFrame()
{
    ResetOverlay();
    DrawPhonemeStrip(FrameRange.currentFrame);
}

void DrawStripBothBuffers()
{
    DrawToBack();
    DrawPhonemeStrip(FrameRange.currentFrame);
    DrawToFront();
    DrawPhonemeStrip(FrameRange.currentFrame);
    DrawToBack();
}

// The lower box (y 123..183) chooses track 1 and the upper one track 2; a
// press in the upper box passes the first test too, and the second decides.
void StripRowClick()
{
    if (InputQuery(InputLeftButton) != 1)
        return;
    SampleMouse();
    const int x = sampledMouseX, y = sampledMouseY;
    if (3 < x && x < 40 && 123 < y && y < 243) {
        ActiveTrack = 1;
        DrawStripBothBuffers();
        InputTable[InputLeftButton] = 0;
    }
    if (3 < x && x < 40 && 183 < y && y < 243) {
        ActiveTrack = 2;
        DrawStripBothBuffers();
        InputTable[InputLeftButton] = 0;
    }
}
