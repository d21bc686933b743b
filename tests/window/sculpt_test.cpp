// Sculpting the demo head as a person does: a circle dragged with both
// buttons around the lower lip, a right drag with a brush, the EDIT menu.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/anim/pose_table.h"
#include "window/draw/buffers.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "window/steps/commands.h"
#include "window/shell/startup.h"
#include "window/steps/deform_tools.h"
#include "window/window_harness.h"
#include "window/steps/menu_steps.h"

namespace {

// A position in the view's overlay coordinates: x grows from SculptViewLeft and y grows from
// SculptViewBottom, so a smaller y is lower in the view.
struct OverlayPoint {
    float x, y;
};

// Where the view draws point p, in OverlayUnits.
OverlayPoint OnScreen(Vec3f p)
{
    // The vertex is first shifted by viewCentre and scaled by viewScale, then put through
    // viewMatrix; q.x and q.y from -1 to 1 are then stretched over the view rectangle, so q.x = 0
    // lands at SculptViewLeft + SculptViewWidth / 2 and q.x = -1 at SculptViewLeft.
    const Vec3f q = TransformPoint(viewMatrix, {(p.x + viewCentre.x) * viewScale, (p.y + viewCentre.y) * viewScale,
                                                (p.z + viewCentre.z) * viewScale});
    return {(q.x + 1) / 2 * SculptViewWidth + SculptViewLeft, (q.y + 1) / 2 * SculptViewHeight + SculptViewBottom};
}

int SurfaceNamed(const char* name)
{
    // The loop stops at whichever of surfaceCount and MaxSurfaceNames is smaller, so surfaceNames
    // is only read up to MaxSurfaceNames entries; -1 means no surface has that name, and callers
    // check the result before using it.
    for (int s = 0; s < surfaceCount && s < MaxSurfaceNames; s++)
        if (!strcmp(surfaceNames[s], name)) return s;
    return -1;
}

class Sculpting : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // If the base fixture already failed fatally, the program state below is not touched.
        if (HasFatalFailure()) return;
        // Every surface is made editable so the circle can select lip and skin points; the
        // Translate tool alone is switched on, so the first right drag translates unless a test
        // chooses another tool.
        for (int& s : surfaceState) s = SurfaceEditable;
        ToolTranslate = 1, ToolInflate = 0, ToolToNeutral = 0, ToolSharpenSmooth = 0;
        ASSERT_TRUE(LoadDemoAtStart()) << statusText;
        // Filled drawing, so the picture before and after a stroke compare.
        if (solidPreference == 0) Tap(UsbM);
        // M is tapped only while solid drawing is off, and this assert checks that the tap left it
        // on.
        ASSERT_EQ(solidPreference, 1);
    }

    // The lowest point of the lips that faces the viewer: the lower lip.
    static int LowerLipVertex()
    {
        const int lips = SurfaceNamed("Lips");
        int best = -1;
        float lowest = 1e9f;
        for (int i = 0; i < vertexCount; i++) {
            // A lip vertex is skipped unless its normal, after viewMatrix, has z above 0.5, which
            // keeps only points that face the viewer; the smallest overlay y among the rest wins.
            if (vertexGroup[i] != lips || TransformPoint(viewMatrix, vertexNormals[i]).z <= 0.5f) continue;
            const OverlayPoint o = OnScreen(DisplaySlot()[i]);
            if (o.y < lowest) lowest = o.y, best = i;
        }
        // Returns -1 when no lip point faces the viewer, which is why each caller asserts the
        // result is at least 0.
        return best;
    }

    // Both buttons down at the centre, dragged out to the radius, right
    // button released first.
    static void DragCircle(int X, int Y, int radius)
    {
        MoveTo(X, Y);
        Left(1);
        // Left(1) and then Button(1, 1) holds both buttons, which must put the program in circle
        // selection.
        Button(1, 1);
        ASSERT_EQ(AppMode, ModeSelectCircle);
        // The pointer moves out in steps of 4 from 3, for a radius of 14 that is 3, 7 and 11, and
        // the MoveTo after the loop lands exactly on the radius.
        for (int r = 3; r <= radius; r += 4) MoveTo(X + r, Y);
        MoveTo(X + radius, Y);
        // The circle is drawn over the wireframe while the buttons are held.
        EXPECT_GT(CountViewColour({155, 155, 255}), 20);
        Button(1, 0);
        Left(0);
        ASSERT_EQ(AppMode, ModeIdle);
    }

    // Returns the drag as the program measured it (pixels are coarser than
    // OverlayUnits).
    static int DragRight(int X, int Y, int dx, int dy)
    {
        MoveTo(X, Y);
        // The start is read back from InputTable after the move, so the return value is the drag
        // in the program's own units, not in the overlay units asked for.
        const int x0 = InputTable[InputMouseX];
        Button(1, 1);
        EXPECT_EQ(AppMode, ModeDeform);
        // Every mouse move of the drag shows the new shape at once.
        std::vector<Rgb> shown = ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
        for (int k = 1; k <= 4; k++) {
            // Four equal steps, for dx = 40 that is 10, 20, 30 and 40; each must change the view's
            // pixels compared with the step before.
            MoveTo(X + dx * k / 4, Y + dy * k / 4);
            const std::vector<Rgb> now =
                ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
            EXPECT_TRUE(now != shown) << "step " << k;
            shown = now;
        }
        Button(1, 0);
        EXPECT_EQ(AppMode, ModeIdle);
        return InputTable[InputMouseX] - x0;
    }
};

TEST_F(Sculpting, ATranslateDragMovesTheCircledRegionOnlyAndUndoPutsItBack)
{
    const int lip = LowerLipVertex();
    ASSERT_GE(lip, 0);
    const OverlayPoint centre = OnScreen(DisplaySlot()[lip]);
    const int X = (int)std::lround(centre.x), Y = (int)std::lround(centre.y);
    DragCircle(X, Y, 14);
    ASSERT_EQ(vertexGroup[AnchorVertex], SurfaceNamed("Lips"));
    int selected = 0;
    for (int i = 0; i < vertexCount; i++) selected += selectionWeight[i] != 0;
    ASSERT_GT(selected, 5);
    // At least 6 points and fewer than a tenth of the mesh, so the circle took a region around the
    // lip and not the whole head.
    ASSERT_LT(selected, vertexCount / 10);
    EXPECT_EQ(std::string(statusText), "Selected " + std::to_string(selected) + " of " + std::to_string(vertexCount) +
                                           " points: a right drag applies the Translate tool");
    const std::vector<Rgb> before = ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
    const std::vector<Vec3f> shape(DisplaySlot(), DisplaySlot() + vertexCount);

    const int dx = DragRight(X, Y, 40, 0);
    // The anchor followed the pointer to the right.
    const OverlayPoint moved = OnScreen(DisplaySlot()[AnchorVertex]);
    const OverlayPoint was = OnScreen(shape[AnchorVertex]);
    // The drag may come out slightly short of 40 because pixels are coarser than overlay units.
    EXPECT_GE(dx, 38);
    // The anchor moves by the measured drag within 0.01 and stays within half a unit vertically,
    // which is a pure sideways translation.
    EXPECT_NEAR(moved.x - was.x, dx, 0.01);
    EXPECT_NEAR(moved.y - was.y, 0, 0.5);

    // The pixels that changed lie where the moved faces were or are now, or
    // on the faces around them whose shading follows their normals.
    std::vector<char> near(vertexCount, 0);
    for (int i = 0; i < vertexCount; i++) near[i] = selectionWeight[i] != 0;
    // Two passes, each adding one ring of faces: a face with any marked vertex marks all of its
    // vertices in a separate copy, so a pass grows the set by only one ring.
    for (int ring = 0; ring < 2; ring++) {
        std::vector<char> grown = near;
        for (int32_t f = 0; f < faceCount; f++) {
            bool touches = false;
            for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) touches |= near[faceIndices[k]] != 0;
            if (touches)
                for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) grown[faceIndices[k]] = 1;
        }
        near = grown;
    }
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < vertexCount; i++)
        if (near[i])
            for (Vec3f p : {shape[i], DisplaySlot()[i]}) {
                const OverlayPoint o = OnScreen(p);
                x0 = std::min(x0, o.x), y0 = std::min(y0, o.y), x1 = std::max(x1, o.x), y1 = std::max(y1, o.y);
            }
    const std::vector<Rgb> after = ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
    ASSERT_EQ(after.size(), before.size());
    const int left = OverlayToPixelX(ViewInsideX0), bottom = OverlayToPixelY(ViewInsideY0);
    const int width = OverlayToPixelX(ViewInsideX1) - left;
    // The box is padded by 3 pixels on every side for edges that rasterize just outside the vertex
    // positions.
    const int bx0 = OverlayToPixelX(x0) - 3, bx1 = OverlayToPixelX(x1) + 3;
    const int by0 = OverlayToPixelY(y0) - 3, by1 = OverlayToPixelY(y1) + 3;
    int inside = 0, outside = 0;
    for (size_t k = 0; k < after.size(); k++) {
        if (after[k] == before[k]) continue;
        // Pixels are read row by row from the bottom left of the view, so k % width is the column
        // and k / width is the row.
        const int px = left + (int)(k % width), py = bottom + (int)(k / width);
        (px >= bx0 && px <= bx1 && py >= by0 && py <= by1 ? inside : outside)++;
    }
    EXPECT_GT(inside, 30);
    EXPECT_EQ(outside, 0) << "changed pixels outside (" << bx0 << ".." << bx1 << ", " << by0 << ".." << by1 << ")";

    Choose("EDIT", "undo");
    EXPECT_NE(std::string(statusText).find("Undid Translate"), std::string::npos) << statusText;
    // The comparison is bit for bit with memcmp, so undo must restore the exact floats, not just
    // close values.
    EXPECT_TRUE(std::equal(shape.begin(), shape.end(), DisplaySlot(),
                           [](const Vec3f& a, const Vec3f& b) { return !memcmp(&a, &b, sizeof a); }));
    const std::vector<Rgb> undone = ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
    int differ = 0;
    for (size_t k = 0; k < undone.size(); k++) differ += !(undone[k] == before[k]);
    EXPECT_EQ(differ, 0);
}

TEST_F(Sculpting, TheEditCommandsCarryAnInflatedNoseIntoThePosesAndUndoStepsBack)
{
    // The nose: the foremost point of the skin.
    const int skin = SurfaceNamed("Skin");
    int nose = -1;
    // The nose is the skin vertex with the largest z after viewMatrix.
    for (int i = 0; i < vertexCount; i++)
        if (vertexGroup[i] == skin && (nose < 0 || TransformPoint(viewMatrix, DisplaySlot()[i]).z >
                                                       TransformPoint(viewMatrix, DisplaySlot()[nose]).z))
            nose = i;
    ASSERT_GE(nose, 0);
    const std::vector<Vec3f> bank(poseBank.begin(), poseBank.begin() + (size_t)PoseSlotCount * vertexCount);
    const std::vector<Vec3f> base(neutral.begin(), neutral.begin() + vertexCount);
    const OverlayPoint at = OnScreen(DisplaySlot()[nose]);
    const int X = (int)std::lround(at.x), Y = (int)std::lround(at.y);
    DragCircle(X, Y, 25);
    Choose("TOOL", "Inflate");
    DragRight(X, Y, 120, 0);
    const Vec3f shown = DisplaySlot()[AnchorVertex];
    // The anchor must have moved in x or z by a measurable amount from slot 0 of the copied bank,
    // or Deform Poses would have nothing to carry.
    ASSERT_GT(std::fabs(shown.z - bank[AnchorVertex].z) + std::fabs(shown.x - bank[AnchorVertex].x), 0.001f);

    Choose("EDIT", "Deform Poses");
    EXPECT_EQ(deformPosesState, 0);
    EXPECT_STREQ(statusText, "Deform Poses: the edit of the neutral is in every pose now");
    // Every pose took on the nose's change from the neutral.
    const Vec3f d = {shown.x - base[AnchorVertex].x, shown.y - base[AnchorVertex].y, shown.z - base[AnchorVertex].z};
    // Each pose slot from 1 to 50 must equal its old value plus the change the edit made to the
    // neutral, d, here checked in z.
    for (int p = 1; p <= 50; p++) {
        const Vec3f was = bank[(size_t)p * vertexCount + AnchorVertex];
        EXPECT_NEAR(PoseSlot(p)[AnchorVertex].z, was.z + d.z, 1e-5) << p;
    }
    // After the command the neutral equals the displayed shape.
    EXPECT_EQ(memcmp(neutral.data(), DisplaySlot(), sizeof(Vec3f) * vertexCount), 0);

    Choose("EDIT", "undo");
    EXPECT_NE(std::string(statusText).find("Undid Deform Poses"), std::string::npos) << statusText;
    // The first undo restores 51 pose slots starting at slot 1, and the neutral.
    EXPECT_EQ(memcmp(PoseSlot(1), bank.data() + vertexCount, sizeof(Vec3f) * 51 * vertexCount), 0);
    EXPECT_EQ(memcmp(neutral.data(), base.data(), sizeof(Vec3f) * vertexCount), 0);
    Choose("EDIT", "undo");
    EXPECT_NE(std::string(statusText).find("Undid Inflate"), std::string::npos) << statusText;
    // The second undo returns the displayed shape to bank slot 0, the shape before Inflate.
    EXPECT_EQ(memcmp(DisplaySlot(), bank.data(), sizeof(Vec3f) * vertexCount), 0);
}

// A sculpted shape kept in a pose with the pose panel's store button: the
// pose holds it bit for bit and its picture follows.
TEST_F(Sculpting, AShapeSculptedIsStoredIntoAPoseWithThePosePanel)
{
    const int lip = LowerLipVertex();
    ASSERT_GE(lip, 0);
    const OverlayPoint centre = OnScreen(DisplaySlot()[lip]);
    const int X = (int)std::lround(centre.x), Y = (int)std::lround(centre.y);
    DragCircle(X, Y, 14);
    DragRight(X, Y, 40, 0);
    const int pose = 7;
    const ThumbnailSlot& picture = ThumbnailCache[pose];
    ASSERT_NE(picture.pixels, nullptr);
    // Rows are 3 bytes per pixel rounded up to a multiple of 4; a width of 10 gives (30 + 3) / 4 *
    // 4 = 32 bytes per row.
    const size_t bytes = (size_t)(picture.width * 3 + 3) / 4 * 4 * (size_t)picture.height;
    const std::vector<uint8_t> before(picture.pixels, picture.pixels + bytes);

    const PanelButton& b = PoseTable[pose];
    // The click lands 55 units right of the entry's left edge and 8 below its top, inside pose 7's
    // entry.
    MoveTo((int)b.x0 + 55, (int)b.y1 - 8);
    Left(1);
    Left(0);
    // The stored pose must match the sculpted display shape bit for bit.
    EXPECT_EQ(memcmp(PoseSlot(pose), DisplaySlot(), sizeof(Vec3f) * (size_t)vertexCount), 0)
        << "the pose holds the sculpted shape";
    ASSERT_NE(ThumbnailCache[pose].pixels, nullptr);
    EXPECT_NE(std::vector<uint8_t>(ThumbnailCache[pose].pixels, ThumbnailCache[pose].pixels + bytes), before)
        << "the pose's picture shows the stored shape";
}

}  // namespace
