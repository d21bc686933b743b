// The phoneme strip, drawn by the window's composition, by every transport
// step and after every key edit, and clicked from the mode tick. It reads the
// per-frame tracks directly and the sound's envelope per frame; zoomed out,
// it draws one mark per column of the window however many frames the column
// holds, so a whole range of 9999 frames costs about what fifteen cells do.
#include "window/panels/phoneme_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/anim/timeline.h"
#include "core/base/frames.h"
#include "core/base/modes.h"
#include "core/base/status.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "core/mesh/mesh_store.h"
#include "core/time/sound_envelope.h"

StripViewState StripView = {StripCellPitch, 1 - StripCurrentCell, 0};

// The geometry as the time axis computes with it.
static constexpr double FirstPitch = StripCellPitch;
static constexpr double Left = StripX0;
static constexpr double FramesLeft = StripFramesX0, FramesRight = StripFramesX1;

// ---------------------------------------------------------------------------
// The time axis

int StripAtFirstZoom()
{
    return StripView.pitch == FirstPitch;
}

// The first zoom follows the current frame unless a gesture holds it.
static void FollowCurrentFrame()
{
    if (StripAtFirstZoom() && !StripView.held)
        StripView.origin = FrameRange.currentFrame - StripCurrentCell;
}

double StripFrameX(double frame)
{
    FollowCurrentFrame();
    return Left + (frame - StripView.origin) * StripView.pitch;
}

int32_t StripFrameAt(double x)
{
    FollowCurrentFrame();
    return (int32_t)std::floor(StripView.origin + (x - Left) / StripView.pitch + 0.5);
}

void HoldStripFrames(int hold)
{
    FollowCurrentFrame();
    StripView.held = hold;
}

// The pitch that puts the range's start at StripFramesX0 and its end at StripFramesX1.
static double WholeRangePitch()
{
    const int32_t span = std::max(1, FrameRange.endFrame - FrameRange.startFrame);
    return (FramesRight - FramesLeft) / span;
}

// Zoomed out, the range stays in view: its start no further right than
// StripFramesX0 and its end no further left than StripFramesX1, or, when it
// all fits, its start there.
static void KeepRangeInView()
{
    if (StripAtFirstZoom()) return;
    const double p = StripView.pitch;
    const double startAtLeft = FrameRange.startFrame - (FramesLeft - Left) / p;
    const double endAtRight = FrameRange.endFrame - (FramesRight - Left) / p;
    if (endAtRight < startAtLeft)
        StripView.origin = startAtLeft;
    else
        StripView.origin = std::clamp(StripView.origin, startAtLeft, endAtRight);
}

// Zoomed out, a current frame that leaves the view brings the page it is on.
static void KeepCurrentFrameInView()
{
    if (StripAtFirstZoom() || StripView.held) return;
    const double x = StripFrameX(FrameRange.currentFrame);
    if (x >= FramesLeft && x <= FramesRight) return;
    StripView.origin = FrameRange.currentFrame - (FramesLeft + 20 - Left) / StripView.pitch;
    KeepRangeInView();
}

static void SetPitch(double pitch, double aboutX)
{
    const double whole = WholeRangePitch();
    const double lo = std::min(whole, FirstPitch), hi = std::max(whole, FirstPitch);
    pitch = std::clamp(pitch, lo, hi);
    // Close to the first zoom is the first zoom, centred on the current frame.
    if (std::fabs(pitch - FirstPitch) < 0.5) {
        StripView.pitch = FirstPitch;
        FollowCurrentFrame();
        return;
    }
    const double frame = StripView.origin + (aboutX - Left) / StripView.pitch;
    StripView.pitch = pitch;
    StripView.origin = frame - (aboutX - Left) / pitch;
    KeepRangeInView();
}

void ZoomStrip(int steps, int mouseX)
{
    FollowCurrentFrame();
    SetPitch(StripView.pitch * std::pow(1.4, steps), mouseX);
}

void ToggleWholeRange()
{
    FollowCurrentFrame();
    if (StripAtFirstZoom()) {
        StripView.pitch = WholeRangePitch();
        if (StripAtFirstZoom()) return;
        StripView.origin = FrameRange.startFrame - (FramesLeft - Left) / StripView.pitch;
    } else {
        StripView.pitch = FirstPitch;
        FollowCurrentFrame();
    }
}

void ResetStripZoom()
{
    StripView.pitch = FirstPitch;
    StripView.held = 0;
    FollowCurrentFrame();
}

// ---------------------------------------------------------------------------
// Drawing

// The frames drawn: the fifteen cells at the first zoom, else every frame
// whose centre lies on the strip.
static void VisibleFrames(int32_t* first, int32_t* last)
{
    const double o = StripView.origin;
    if (StripAtFirstZoom()) {
        *first = (int32_t)std::lround(o);
        *last = *first + StripCells - 1;
    } else {
        *first = (int32_t)std::ceil(o);
        *last = (int32_t)std::floor(o + (StripX1 - 4 - Left) / StripView.pitch);
    }
}

static int FrameXi(int32_t f)
{
    return (int)std::lround(Left + (f - StripView.origin) * StripView.pitch);
}

// The envelope behind everything else: a frame's lowest and highest sample
// from the zero line, scaled so the loudest frame of the sound fills the
// strip's reach. Where frames are narrower than a few units, one bar per
// unit column holds the frames whose centres fall in it.
static void DrawEnvelope(int32_t first, int32_t last)
{
    if (!SoundLoaded)
        return;
    static std::vector<int32_t> bars;
    bars.clear();
    auto bar = [](int x0, float low, float high, int x1) {
        const int y0 = StripWaveMid + (int)(low * (float)StripWaveReach);
        const int y1 = StripWaveMid + (int)(high * (float)StripWaveReach);
        if (y1 > y0) bars.insert(bars.end(), {x0, y0, x1, y1});
    };
    first = std::max(first, 1);
    last = std::min<int32_t>(last, MaxFrame);
    const int half = (int)(StripView.pitch / 2);
    // Narrower than a unit or a pixel, whichever is wider, frames share a
    // column: a pixel column is drawn by the unit that holds its centre.
    const double unitsPerPixel = (double)OverlayWidth / ClientWidth;
    const bool byPixel = unitsPerPixel > 1;
    auto columnBar = [&](int column, float low, float high) {
        const int x0 = byPixel ? (int)std::floor((column + 0.5) * unitsPerPixel) : column;
        bar(x0, low, high, x0 + 1);
    };
    int column = -1;
    float low = 0, high = 0;
    for (int32_t fr = first; fr <= last; fr++) {
        float l, h;
        if (!EnvelopeAtFrame(fr, FrameRate, &l, &h))
            continue;
        const int x = FrameXi(fr);
        // Half a pitch either side, less a unit, so neighbouring frames stay apart.
        if (half >= 2) {
            bar(x - half + 1, l, h, x + half);
            continue;
        }
        const int c = byPixel ? OverlayToPixelX(x) : x;
        if (c != column) {
            if (column >= 0) columnBar(column, low, high);
            column = c, low = l, high = h;
        } else {
            low = std::min(low, l), high = std::max(high, h);
        }
    }
    if (column >= 0) columnBar(column, low, high);
    SetColour(StripWave.r, StripWave.g, StripWave.b);
    FillRects(bars.data(), (int)bars.size() / 4);
}

static void DrawMarkers()
{
    const int x = FrameXi(FrameRange.currentFrame);
    if (x < StripX0 || x > StripX1)
        return;
    const int half = (int)(StripView.pitch / 2);
    SetColour(50, 50, 52);
    const int lines[4] = {x - half, x - half + 1, x + half, x + half + 1};
    for (int i = 0; i < (half >= 2 ? 4 : 2); i++) {
        const int lx = half >= 2 ? lines[i] : x + i;
        MoveTo(lx, StripY0);
        LineTo(lx, StripY1);
    }
}

// The label of a key with `room` units to the next label: whole at the first
// zoom, as the design draws it; zoomed out, as many characters as fit, or none.
static void DrawLabel(int x, int y, const char* text, int room)
{
    int count = (int)strlen(text);
    if (!StripAtFirstZoom()) {
        const int pixels = OverlayToPixelX(room);
        // No character of the font is narrower than this.
        if (pixels < 4)
            return;
        while (count > 0 && TextWidthPixels(text, count) > pixels) count--;
        if (count == 0)
            return;
    }
    char shown[32];
    snprintf(shown, sizeof shown, "%.*s", count, text);
    SetTextPosition(x - 7, y);
    DrawText(shown);
}

// The marks of keys, gathered so that a row of thousands is drawn in a few
// calls; at the first zoom each key is drawn on its own, in the design's order.
struct KeyMarks {
    std::vector<int32_t> ticks, squares[2], rests[2];   // [1]: picked keys
    struct Label {
        int x, y, room, kind;    // 0 black, 1 picked, 2 the rest pose's grey
        const char* text;
    };
    std::vector<Label> labels;
};

static void AddKeyMark(KeyMarks& m, int x, int base, int labelY, int32_t pose, bool picked, int room, bool oneByOne)
{
    // A key's filled square covers its tick: zoomed out, only the open
    // square of the rest pose shows one.
    if (oneByOne || pose == RestPoseIndex)
        m.ticks.insert(m.ticks.end(), {x, base - 2, x, base + 2});
    std::vector<int32_t>& squares = m.squares[picked];
    if (pose != RestPoseIndex && !oneByOne && !squares.empty() && squares[squares.size() - 2] >= x - 3) {
        // Squares that touch make one bar: the same pixels in one call.
        squares[squares.size() - 2] = x + 3;
        m.labels.push_back({x, labelY, room, picked ? 1 : 0, PoseLabel(pose)});
        return;
    }
    if (pose == RestPoseIndex) {
        // The rest pose has no label of its own: an open square and a
        // grey word mark where the mouth closes.
        m.rests[picked].insert(m.rests[picked].end(), {x - 3, base - 3, x + 3, base - 3, x + 3, base - 3, x + 3, base + 3,
                                                       x + 3, base + 3, x - 3, base + 3, x - 3, base + 3, x - 3, base - 3});
        m.labels.push_back({x, labelY, room, picked ? 1 : 2, "rest"});
    } else {
        m.squares[picked].insert(m.squares[picked].end(), {x - 3, base - 3, x + 3, base + 3});
        m.labels.push_back({x, labelY, room, picked ? 1 : 0, PoseLabel(pose)});
    }
}

static void DrawKeyMarks(KeyMarks& m)
{
    SetColour(80, 80, 100);
    DrawSegments(m.ticks.data(), (int)m.ticks.size() / 4);
    for (int picked = 0; picked < 2; picked++) {
        if (picked) SetColour(StripPicked.r, StripPicked.g, StripPicked.b);
        else SetColour(55, 55, 50);
        FillRects(m.squares[picked].data(), (int)m.squares[picked].size() / 4);
        DrawSegments(m.rests[picked].data(), (int)m.rests[picked].size() / 4);
    }
    static const StripColour labelColours[3] = {{0, 0, 0}, StripPicked, StripRestLabel};
    for (const KeyMarks::Label& l : m.labels) {
        const StripColour c = labelColours[l.kind];
        SetColour(c.r, c.g, c.b);
        DrawLabel(l.x, l.y, l.text, l.room);
    }
    m.ticks.clear();
    for (int picked = 0; picked < 2; picked++) m.squares[picked].clear(), m.rests[picked].clear();
    m.labels.clear();
}

static void DrawTrackRow(int t, int32_t first, int32_t last)
{
    static const int baselines[2] = {StripTrack1Baseline, StripTrack2Baseline};
    static const int labels[2] = {StripTrack1Label, StripTrack2Label};
    static KeyMarks marks;
    const int32_t* track = PhonemeTrack[t];
    const bool oneByOne = StripAtFirstZoom();
    first = std::max(first, 1);
    last = std::min<int32_t>(last, MaxFrame);
    int lastMarkX = -1000;
    for (int32_t fr = first; fr <= last; fr++) {
        const int32_t pose = track[fr];
        if (pose < 0)
            continue;
        const int x = FrameXi(fr);
        const bool picked = KeyIsSelected(t + 1, fr);
        // Zoomed out, keys that share a column are one mark, a picked one on top.
        if (x == lastMarkX && !picked)
            continue;
        lastMarkX = x;
        // The next key of the row bounds this one's label.
        int32_t next = fr + 1;
        while (next <= last && track[next] < 0) next++;
        const int room = (next <= last ? FrameXi(next) : StripX1 + 7) - x - 4;
        AddKeyMark(marks, x, baselines[t], labels[t], pose, picked, room, oneByOne);
        if (oneByOne)
            DrawKeyMarks(marks);
    }
    DrawKeyMarks(marks);
}

void DrawPhonemeStrip(int)
{
    FollowCurrentFrame();
    KeepCurrentFrameInView();
    int32_t first, last;
    VisibleFrames(&first, &last);
    ResetOverlay();
    SetColour(StripBackground.r, StripBackground.g, StripBackground.b);
    FillRect(StripX0, StripY0, StripX1, StripY1);
    SetColour(StripActiveRow.r, StripActiveRow.g, StripActiveRow.b);
    if (ActiveTrack == 2)
        FillRect(StripX0, StripRowSplit + 1, StripX1, StripY1);
    else
        FillRect(StripX0, StripY0, StripX1, StripRowSplit);
    DrawEnvelope(first, last);
    DrawMarkers();
    SetColour(80, 80, 100);
    for (int y : {StripTrack1Baseline, StripTrack2Baseline}) {
        MoveTo(0, y);
        LineTo(StripX1, y);
    }
    DrawTrackRow(0, first, last);
    DrawTrackRow(1, first, last);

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
    const int32_t before = ActiveTrack;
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
    if (ActiveTrack != before)
        ShowStatusNow("keying track %d", (int)ActiveTrack);
}
