// The editors as an animator uses them: keying a pose by its picture on
// either track and seeing it in the strip and on the head, deleting it,
// storing and loading a pose, choosing a group, thumbnails that show their
// own pose and follow an edit, the filled view after a camera drag, the
// sound under the strip, and thumbnails drawn from fewer faces that are the
// same pictures.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/anim/channels.h"
#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/anim/pose_table.h"
#include "core/base/frames.h"
#include "window/panels/phoneme_strip.h"
#include "window/panels/pose_panel.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "core/time/sound_envelope.h"
#include "window/steps/commands.h"
#include "window/wav_bytes.h"
#include "window_harness.h"
#include "window/screen/screen.h"

namespace {

const Rgb Black = {0, 0, 0};
const Rgb KeySquare = {55, 55, 50};
const Rgb Sunken = {230, 230, 231};
const Rgb Raised = {210, 210, 211};
const Rgb BoldBlue = {0, 0, 155};
const Rgb Wave = {StripWave.r, StripWave.g, StripWave.b};

// The x of the strip cell that shows frame f while the current frame is current.
int CellX(int f, int current) { return StripX0 + StripCellPitch * (f - current + StripCurrentCell); }

class Editors : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ClearPhonemes();
        ActiveTrack = 1;
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        ClearPhonemes();
        SoundLoaded = 0;
        SoundEnvelope = SoundEnvelopeTable{};
        FrameRange = {1, 1, MaxFrame};
        FrameRate = 30;
        skipFacesWithoutPixels = 1;
    }

    static void ClickAt(int X, int Y)
    {
        MoveTo(X, Y);
        Left(1);
        Left(0);
    }
    // A window pixel maps to every 1.7 units of y at this size; the press
    // takes the position the table holds, so a test can name any unit.
    static void ClickAtExactly(int X, int Y)
    {
        MoveTo(X, Y);
        InputTable[InputMouseX] = X;
        InputTable[InputMouseY] = Y;
        Left(1);
        Left(0);
    }
    static void ClickPicture(int p)
    {
        const PanelButton& b = PoseTable[p];
        ClickAt((int)b.x0 + 37, (int)b.y0 + 25);
    }
    static void ClickLoad(int p)
    {
        const PanelButton& b = PoseTable[p];
        ClickAt((int)b.x0 + 20, (int)b.y1 - 8);
    }
    static void ClickStore(int p)
    {
        const PanelButton& b = PoseTable[p];
        ClickAt((int)b.x0 + 55, (int)b.y1 - 8);
    }

    // A ball whose 50 poses are all the neutral, as a new base model has them.
    void LoadBall()
    {
        GetModel(TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo");
        ASSERT_GT(vertexCount, 0);
    }
    // Pose p becomes the neutral scaled about the model's centre, as an edit would write it.
    static void ScalePose(int p, float scale)
    {
        const Vec3f c = {(boundsMin.x + boundsMax.x) / 2, (boundsMin.y + boundsMax.y) / 2,
                         (boundsMin.z + boundsMax.z) / 2};
        Vec3f* q = p == 0 ? DisplaySlot() : PoseSlot(p);
        for (int i = 0; i < vertexCount; i++) {
            const Vec3f n = p == 0 ? q[i] : neutral[i];
            q[i] = {c.x + (n.x - c.x) * scale, c.y + (n.y - c.y) * scale, c.z + (n.z - c.z) * scale};
        }
        if (p != 0) PosesChanged(p);
    }

    // Pixels of pose p's cached thumbnail that are not its background, above
    // the pose number along its bottom.
    static int MeshPixels(int p)
    {
        const ThumbnailSlot& s = ThumbnailCache[p];
        const int stride = (s.width * 3 + 3) & ~3;
        int n = 0;
        for (int y = 14; y < s.height; y++)
            for (int x = 0; x < s.width; x++) {
                const uint8_t* px = s.pixels + y * stride + x * 3;
                n += !(px[0] == 210 && px[1] == 210 && px[2] == 211);
            }
        return n;
    }
    static std::vector<uint8_t> ThumbnailRows(int p)
    {
        const ThumbnailSlot& s = ThumbnailCache[p];
        const int stride = (s.width * 3 + 3) & ~3;
        std::vector<uint8_t> rows;
        for (int y = 0; y < s.height; y++) rows.insert(rows.end(), s.pixels + y * stride, s.pixels + y * stride + s.width * 3);
        return rows;
    }

    // Black label pixels in the strip cell of frame f, on track t's row.
    static int LabelPixels(Buffer b, int f, int t)
    {
        const int x = CellX(f, FrameRange.currentFrame);
        const int y = t == 1 ? StripTrack1Label : StripTrack2Label;
        return CountColour(b, x - 8, y - 4, x + 62, y + 26, Black);
    }
};

// A click on pose 35's picture at frame 12 keys it on track 1: the strip shows
// "OO/W" in its middle cell and the head takes the pose at once, in both
// buffers. Backspace takes the key away again, from the strip and the head.
TEST_F(Editors, APictureKeysItsPoseAtTheFrameAndBackspaceDeletesIt)
{
    LoadBall();
    ScalePose(35, 0.5f);
    FrameRange.currentFrame = 12;
    FullRedraw();
    const int wholeHead = DrawnViewPixels(FrontBuffer);
    ASSERT_EQ(LabelPixels(FrontBuffer, 12, 1), 0);

    ClickPicture(35);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(PhonemeTrack[0][12], 35);
    EXPECT_STREQ(statusText, "Keyed OO/W at frame 12 on track 1");
    EXPECT_EQ(PhonemeTrack[1][12], NoKey);
    EXPECT_NEAR(DisplaySlot()[0].x, PoseSlot(35)[0].x, 1e-4 * (1 + std::fabs(PoseSlot(35)[0].x)));
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        SCOPED_TRACE(b == FrontBuffer ? "front" : "back");
        EXPECT_GT(LabelPixels(b, 12, 1), 20) << "OO/W in the middle cell";
        EXPECT_EQ(LabelPixels(b, 12, 2), 0);
        EXPECT_EQ(ReadOverlay(b, CellX(12, 12), StripTrack1Baseline), KeySquare);
        EXPECT_LT(DrawnViewPixels(b), wholeHead / 2) << "the head at half size";
    }

    Tap(UsbBackspace);
    EXPECT_EQ(PhonemeTrack[0][12], NoKey);
    EXPECT_STREQ(statusText, "Deleted the key at frame 12 on track 1");
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        EXPECT_EQ(LabelPixels(b, 12, 1), 0);
        EXPECT_GT(DrawnViewPixels(b), wholeHead * 9 / 10) << "the whole head again";
    }
}

// The row labels: y 123..183 is track 1, 184..243 track 2; the active box is
// sunken. With track 2 active a picture keys on track 2.
TEST_F(Editors, TheRowLabelsChooseTheTrackTheNextKeyLandsOn)
{
    struct Case {
        int y, track;
    } cases[] = {{200, 2}, {183, 1}, {184, 2}, {130, 1}, {240, 2}};
    for (const Case& c : cases) {
        ClickAtExactly(20, c.y);
        EXPECT_EQ(ActiveTrack, c.track) << "click at y " << c.y;
        for (Buffer b : {FrontBuffer, BackBuffer}) {
            EXPECT_EQ(ReadOverlay(b, 35, 175), c.track == 1 ? Sunken : Raised) << "y " << c.y;
            EXPECT_EQ(ReadOverlay(b, 35, 235), c.track == 2 ? Sunken : Raised) << "y " << c.y;
        }
    }
    ASSERT_EQ(ActiveTrack, 2);
    ClickPicture(45);
    EXPECT_EQ(PhonemeTrack[1][1], 45);
    EXPECT_EQ(PhonemeTrack[0][1], NoKey);
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        EXPECT_GT(LabelPixels(b, 1, 2), 20) << "BIG AH in the upper row";
        EXPECT_EQ(LabelPixels(b, 1, 1), 0);
    }
}

// The cells around frame 3 and frame 9999 that show frames outside 1..9999
// stay empty, though the track is read at the nearest frame.
TEST_F(Editors, CellsOutsideTheFramesStayEmpty)
{
    PhonemeTrack[0][1] = 33;
    PhonemeTrack[1][MaxFrame] = 45;
    struct Case {
        int current, frame, track;
    } cases[] = {{3, 1, 1}, {MaxFrame, MaxFrame, 2}};
    for (const Case& c : cases) {
        FrameRange.currentFrame = c.current;
        DrawStripBothBuffers();
        const int y = c.track == 1 ? StripTrack1Baseline : StripTrack2Baseline;
        for (Buffer b : {FrontBuffer, BackBuffer}) {
            EXPECT_EQ(ReadOverlay(b, CellX(c.frame, c.current), y), KeySquare) << "frame " << c.frame;
            // Its key square is the only one along the whole row.
            const int x = CellX(c.frame, c.current);
            const int one = CountColour(b, x - 30, y - 5, x + 30, y + 5, KeySquare);
            EXPECT_GT(one, 0);
            EXPECT_EQ(CountColour(b, StripX0, y - 5, StripX1, y + 5, KeySquare), one) << "current frame " << c.current;
        }
    }
}

// Store copies the displayed head into the pose and its thumbnail changes at
// once; load brings the pose back into the view, in both buffers.
TEST_F(Editors, StoreThenLoadRoundTripsAPose)
{
    LoadBall();
    const int wholeHead = DrawnViewPixels(FrontBuffer);
    const int before = MeshPixels(3);
    ScalePose(0, 0.5f);   // the displayed head, as a brush would have left it
    const std::vector<Vec3f> edited(DisplaySlot(), DisplaySlot() + vertexCount);

    ClickStore(3);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(memcmp(PoseSlot(3), edited.data(), sizeof(Vec3f) * vertexCount), 0);
    EXPECT_LT(MeshPixels(3), before / 2) << "the thumbnail shows the stored shape";
    const PanelButton& b3 = PoseTable[3];
    EXPECT_EQ(ReadOverlayRect(FrontBuffer, (int)b3.x0, (int)b3.y0, (int)b3.x1, (int)b3.y1),
              ReadOverlayRect(BackBuffer, (int)b3.x0, (int)b3.y0, (int)b3.x1, (int)b3.y1));

    // The frame again: no keys, so the neutral.
    EvaluateFrame(FrameRange.currentFrame);
    SetupView();
    DrawView();
    ASSERT_GT(DrawnViewPixels(FrontBuffer), wholeHead * 9 / 10);
    ClickLoad(3);
    EXPECT_EQ(memcmp(DisplaySlot(), edited.data(), sizeof(Vec3f) * vertexCount), 0);
    for (Buffer b : {FrontBuffer, BackBuffer}) EXPECT_LT(DrawnViewPixels(b), wholeHead / 2);
    EXPECT_EQ(PoseButtonState[3][LoadPressed], 0);
    EXPECT_EQ(PoseButtonState[3][StorePressed], 0);
}

// A click on the bar of block 5 makes group 6 (channel 5) current: its bar
// sunken with bold dark blue text, the bar chosen before raised again. An
// enabled channel's bar says so with " *".
TEST_F(Editors, AGroupBarClickMakesThatGroupCurrentAndMarksIt)
{
    ASSERT_EQ(GroupButtons[0].flag, 1) << "group 1 at start";
    const PanelButton& bar = GroupButtons[5];
    ClickAt((int)(bar.x0 + bar.x1) / 2, (int)(bar.y0 + bar.y1) / 2);
    EXPECT_EQ(CurrentChannel, 5);
    EXPECT_EQ(SelectedPose, 21);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(InputQuery(InputLeftButton), 2) << "the press was taken; only the release is left";
    EXPECT_EQ(GroupButtons[5].flag, 1);
    EXPECT_EQ(GroupButtons[0].flag, 0);
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        const PanelButton& g0 = GroupButtons[0];
        EXPECT_GT(CountColour(b, (int)bar.x0, (int)bar.y0, (int)bar.x1, (int)bar.y1 + 6, BoldBlue), 30);
        EXPECT_EQ(ReadOverlay(b, (int)bar.x1 - 6, (int)bar.y0 + 4), Sunken);
        EXPECT_EQ(CountColour(b, (int)g0.x0, (int)g0.y0, (int)g0.x1, (int)g0.y1 + 6, BoldBlue), 0);
        EXPECT_EQ(ReadOverlay(b, (int)g0.x1 - 6, (int)g0.y0 + 4), Raised);
    }

    // Group 3 records into channel 2; once enabled its bar carries the mark,
    // and C (clear the current channel) takes it away.
    const PanelButton& bar2 = GroupButtons[2];
    ClickAt((int)(bar2.x0 + bar2.x1) / 2, (int)(bar2.y0 + bar2.y1) / 2);
    ASSERT_EQ(CurrentChannel, 2);
    PerformanceChannels[2].enabled = 1;
    FullRedraw();
    EXPECT_STREQ(GroupButtons[2].label, (std::string(GroupNames[2]) + " *").c_str());
    Tap(0x06);   // C
    EXPECT_EQ(PerformanceChannels[2].enabled, 0);
    EXPECT_STREQ(GroupButtons[2].label, GroupNames[2]);
}

// Every thumbnail is a picture of its own pose: after refresh poses, and
// after an edit of a pose without one.
TEST_F(Editors, ThumbnailsShowTheirOwnPoseAndFollowAnEdit)
{
    LoadBall();
    const int whole = MeshPixels(1);
    ASSERT_GT(whole, 300);
    const std::vector<uint8_t> first = ThumbnailRows(1);
    ScalePose(2, 0.5f);
    Choose("VIEW", "refresh poses");
    EXPECT_LT(MeshPixels(2), whole / 2) << "pose 2 is half the size of its neighbours";
    EXPECT_GT(MeshPixels(3), whole * 9 / 10);
    EXPECT_EQ(ThumbnailRows(1), first) << "an unchanged pose draws the same picture";

    // A pose written by an edit shows after the repaint that ends every menu command.
    ScalePose(4, 0.5f);
    Choose("SPEED", "NTSC Video");
    EXPECT_LT(MeshPixels(4), whole / 2);
    const PanelButton& b4 = PoseTable[4];
    EXPECT_EQ(ReadOverlayRect(FrontBuffer, (int)b4.x0, (int)b4.y0, (int)b4.x1, (int)b4.y1),
              ReadOverlayRect(BackBuffer, (int)b4.x0, (int)b4.y0, (int)b4.x1, (int)b4.y1));
}

// The full redraw sets the drawing style to filled, so a camera drag ends
// with the head filled and not as lines.
TEST_F(Editors, AfterARotationDragTheViewIsFilledAgain)
{
    LoadBall();
    const int filled = DrawnViewPixels(FrontBuffer);
    MoveTo(400, 600);
    Left(1);
    ASSERT_EQ(AppMode, ModeRotateView);
    MoveTo(460, 640);
    Left(0);
    ASSERT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(solidPreference, 1);
    EXPECT_EQ(solidView, 1);
    for (Buffer b : {FrontBuffer, BackBuffer}) EXPECT_GT(DrawnViewPixels(b), filled * 9 / 10);
}

// The sound under the strip: a loud frame draws a taller envelope than a
// quiet one, a silent frame none, and the keys and labels over it keep
// their pixels and their contrast.
TEST_F(Editors, TheSoundIsDrawnUnderTheStripAndKeysStayReadable)
{
    // 8000 samples a second: at 30 frames per second frame f holds the
    // samples from ceil(f * 266.67); frames 8..10 loud, 11..13 silent, 14..16 quiet.
    std::vector<int16_t> samples(16000);
    for (size_t i = 0; i < samples.size(); i++) {
        const int f = (int)(i * 30 / 8000);
        const int amplitude = f >= 8 && f <= 10 ? 30000 : f >= 11 && f <= 13 ? 0 : 4000;
        samples[i] = (int16_t)(i % 2 ? amplitude : -amplitude);
    }
    const std::string path = folder + "/beats.wav";
    std::ofstream(path, std::ios::binary) << Wav16(8000, samples);
    QueueDialogAnswer(path.c_str());
    Choose("GET", "Audio file");
    ASSERT_EQ(SoundLoaded, 1) << statusText;

    PhonemeTrack[0][9] = 33;
    PhonemeTrack[0][12] = 33;
    RebuildKeyLists();
    FrameRange.currentFrame = 12;
    FullRedraw();
    for (Buffer b : {FrontBuffer, BackBuffer}) {
        SCOPED_TRACE(b == FrontBuffer ? "front" : "back");
        auto wave = [&](int f) {
            const int x = CellX(f, 12);
            return CountColour(b, x - 30, StripY0 + 1, x + 30, StripY1 - 1, Wave);
        };
        EXPECT_GT(wave(9), 2 * wave(15)) << "loud over quiet";
        EXPECT_GT(wave(15), 50);
        EXPECT_EQ(wave(12), 0) << "silence draws nothing";
        // The label and the key square over the loud frame are what they
        // are over the silent one.
        EXPECT_GT(LabelPixels(b, 12, 1), 10);
        EXPECT_EQ(LabelPixels(b, 9, 1), LabelPixels(b, 12, 1));
        EXPECT_EQ(ReadOverlay(b, CellX(9, 12), StripTrack1Baseline), KeySquare);
    }
    // Contrast of the black labels (WCAG's ratio) over the sound, and as
    // without it.
    auto luminance = [](Rgb c) {
        auto lin = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
    };
    const Rgb under = ReadOverlay(FrontBuffer, CellX(9, 12) + 30, StripWaveMid + 20);
    const Rgb plain = ReadOverlay(FrontBuffer, CellX(12, 12) + 30, StripWaveMid + 20);
    ASSERT_EQ(under, Wave);
    const double overSound = (luminance(under) + 0.05) / 0.05, overPlain = (luminance(plain) + 0.05) / 0.05;
    EXPECT_GE(overSound, 7.0) << "AAA contrast for the labels";
    EXPECT_GE(overSound, overPlain * 0.75);
}

// Thumbnails drawn without the faces that cover no pixel centre are the very
// pictures a draw of every face gives, at two camera angles.
TEST_F(Editors, ThumbnailsFromFewerFacesAreTheSamePictures)
{
    ASSERT_TRUE(LoadDemoAtStart()) << statusText;
    struct Camera {
        float yaw, pitch;
    } cameras[] = {{180, 0}, {203.4f, 17.2f}};
    for (const Camera& c : cameras) {
        viewYaw = c.yaw;
        viewPitch = c.pitch;
        skipFacesWithoutPixels = 0;
        Choose("VIEW", "refresh poses");
        std::vector<std::vector<uint8_t>> every;
        for (int p = 1; p <= LastPose; p++) every.push_back(ThumbnailRows(p));
        skipFacesWithoutPixels = 1;
        Choose("VIEW", "refresh poses");
        for (int p = 1; p <= LastPose; p++) {
            ASSERT_GT(MeshPixels(p), 300) << "pose " << p;
            EXPECT_EQ(ThumbnailRows(p), every[p - 1]) << "pose " << p << ", yaw " << c.yaw;
        }
    }
}

}  // namespace
