// The editors in the real window at 800 x 600 with a 65,535-point head and
// its 50 poses: the full redraw with every thumbnail cached, the refresh that
// renders all 50 thumbnails again (GET "Poses", refresh poses), the same
// refresh drawing every face, the phoneme strip over a sound's envelope (at
// its first zoom, and a whole range of 9999 frames of a 10-minute sound with
// keys every third frame), and one step of a key drag: the key moved, the
// frame evaluated, the head, strip and panel drawn.
// Each iteration ends with glFinish, so the figure is what the software
// renderer paints, not only what was submitted. Run under a display
// (xvfb-run with a screen of at least 1400 x 1100).
#include <benchmark/benchmark.h>

#include "bench_head.h"
#include "window/view/view.h"
#include "bench_window.h"
#include "program_main.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/anim/timeline.h"
#include "core/base/frames.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/screen/screen.h"
#include "window/panels/phoneme_strip.h"
#include "window/panels/pose_panel.h"
#include "window/platform/platform.h"
#include "core/time/sound_envelope.h"
#include "window/shell/input.h"
#include "window/shell/window.h"
#include "window/steps/timeline_edit.h"

namespace {

void Drain()
{
    while (PumpOneEvent(false) == PumpHandled) {
    }
}

// At 800 x 600 whatever size the window opened with, with the thumbnails made.
void PrepareEditors()
{
    PlatformSetWindowSize(800, 600);
    for (int i = 0; i < 300 && (ClientWidth != 800 || ClientHeight != 600); i++) {
        Drain();
        PlatformDelay(10);
    }
    Drain();
    MakeBenchHead();
    ThumbnailsStale = 1;
    FullRedraw();
}

bool OpenOnce() { return OpenBenchWindowOnce(PrepareEditors); }

bool Ready(benchmark::State& state)
{
    if (!OpenOnce()) {
        state.SkipWithError("no window (run under a display, e.g. xvfb-run)");
        return false;
    }
    if (ClientWidth != 800 || ClientHeight != 600) {
        state.SkipWithError("the window system refused 800 x 600");
        return false;
    }
    AppMode = ModeIdle;
    return true;
}

void BM_FullRedrawCachedThumbnails(benchmark::State& state)
{
    if (!Ready(state)) return;
    for (auto _ : state) {
        FullRedraw();
        glFinish();
    }
    state.counters["vertices"] = vertexCount;
}

void Refresh(benchmark::State& state, int skip)
{
    if (!Ready(state)) return;
    skipFacesWithoutPixels = skip;
    for (auto _ : state) {
        ThumbnailsStale = 1;
        FullRedraw();
        glFinish();
    }
    skipFacesWithoutPixels = 1;
}

// The whole redraw that follows GET "Poses": the view, every panel and the
// 50 thumbnails rendered again.
void BM_RefreshAllThumbnails(benchmark::State& state) { Refresh(state, 1); }
// The same with every face of every thumbnail drawn, for comparison.
void BM_RefreshAllThumbnailsEveryFace(benchmark::State& state) { Refresh(state, 0); }

// The strip at a frame where all fifteen cells hold sound and both tracks a
// key with its label: the most it ever draws.
void StripSetUp()
{
    static bool done = false;
    if (done) return;
    done = true;
    const int rate = 44100, seconds = 20;
    std::vector<int16_t> samples((size_t)rate * seconds * 2);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (int16_t)(12000 * sin((double)i * 0.013) * sin((double)i * 0.00007));
    char why[200];
    BuildSoundEnvelope((const uint8_t*)samples.data(), rate * seconds, {16, 0, 1, 0, 2, rate}, SoundEnvelope, why,
                       sizeof why);
    SoundLoaded = 1;
    FrameRate = 30;
    FrameRange.currentFrame = 300;
    for (int f = 280; f <= 320; f++) {
        PhonemeTrack[0][f] = 33 + f % 18;
        PhonemeTrack[1][f] = 1 + f % 32;
    }
}

void BM_DrawStripWithWaveform(benchmark::State& state)
{
    if (!Ready(state)) return;
    StripSetUp();
    for (auto _ : state) {
        DrawPhonemeStrip(FrameRange.currentFrame);
        glFinish();
    }
}

// Into both buffers, as after a key or a row change (the front one shown at once).
void BM_DrawStripBothBuffers(benchmark::State& state)
{
    if (!Ready(state)) return;
    StripSetUp();
    for (auto _ : state) {
        DrawStripBothBuffers();
        glFinish();
    }
}

// Ten minutes of sound at 44.1 kHz (more than the 9999 frames a range can
// hold) and keys on every third frame of both tracks, the range as far as
// it goes.
void TenMinutesSetUp()
{
    static bool done = false;
    if (done) return;
    done = true;
    const int rate = 44100, seconds = 600;
    std::vector<int16_t> samples((size_t)rate * seconds);
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = (int16_t)(12000 * sin((double)i * 0.013) * sin((double)i * 0.00007));
    char why[200];
    BuildSoundEnvelope((const uint8_t*)samples.data(), (int64_t)samples.size(), {16, 0, 1, 0, 1, rate}, SoundEnvelope,
                       why, sizeof why);
    SoundLoaded = 1;
    FrameRate = 30;
    FrameRange = {5000, 1, MaxFrame};
    ClearPhonemes();
    for (int f = 1; f <= MaxFrame; f += 3) {
        PhonemeTrack[0][f] = 33 + f % 18;
        PhonemeTrack[1][f + 1] = 1 + f % 32;
    }
}

// The whole range in the strip's width: about eight frames a unit.
void BM_DrawStripWholeRangeTenMinutes(benchmark::State& state)
{
    if (!Ready(state)) return;
    TenMinutesSetUp();
    ResetStripZoom();
    ToggleWholeRange();
    for (auto _ : state) {
        DrawPhonemeStrip(FrameRange.currentFrame);
        glFinish();
    }
    ResetStripZoom();
}

// Halfway between the first zoom and the whole range, where the labels are
// shortened and every frame still has a column of its own.
void BM_DrawStripZoomedTenMinutes(benchmark::State& state)
{
    if (!Ready(state)) return;
    TenMinutesSetUp();
    ResetStripZoom();
    ZoomStrip(-6, 600);
    for (auto _ : state) {
        DrawPhonemeStrip(FrameRange.currentFrame);
        glFinish();
    }
    state.counters["pitch"] = StripView.pitch;
    ResetStripZoom();
}

// One step of a key drag as the mouse moves a cell: the key moved, the key
// lists rebuilt, the frame under the mouse evaluated (every vertex), the
// strip and the button panel drawn into both buffers and the head drawn.
void BM_KeyDragStep(benchmark::State& state)
{
    if (!Ready(state)) return;
    ClearPhonemes();
    FrameRange = {100, 1, 300};
    for (int f = 40; f <= 200; f += 9) PhonemeTrack[0][f] = 33 + f % 18;
    PhonemeTrack[0][100] = 45;
    RebuildKeyLists();
    ResetStripZoom();
    FullRedraw();
    const int y = StripTrack1Baseline;
    const int at = (int)(StripFrameX(100) * 1304.0 / 1296.0);
    InputTable[InputMouseX] = at;
    InputTable[InputMouseY] = y;
    InputTable[InputLeftButton] = 1;
    StripPress();
    if (AppMode != ModeKeyDrag) {
        state.SkipWithError("the press did not take the key");
        return;
    }
    int k = 0;
    for (auto _ : state) {
        // Back and forth over four frames, one cell a step.
        const int cell = (k++ % 8 < 4) ? k % 4 : 4 - k % 4;
        InputTable[InputMouseX] = at + (int)(cell * StripCellPitch * 1304.0 / 1296.0);
        StripDragStep();
        glFinish();
    }
    InputTable[InputLeftButton] = 2;
    StripDragStep();
    AppMode = ModeIdle;
    state.counters["vertices"] = vertexCount;
}

}  // namespace

BENCHMARK(BM_DrawStripWholeRangeTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawStripZoomedTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KeyDragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullRedrawCachedThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshAllThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RefreshAllThumbnailsEveryFace)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawStripWithWaveform)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawStripBothBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();

TAVRIN_BENCHMARK_MAIN()
