// The 3D view as a person uses it: a loaded head, turned by dragging, framed
// by the zoom commands, its surfaces locked and hidden with the panel.
#include "core/lwob_bytes.h"
#include "core/mesh/mesh_store.h"
#include "window/view/view.h"
#include "window/window_harness.h"
#include "window/panels/surface_panel.h"

namespace {

// Two unit squares far apart, on surfaces "near" (x 0..1) and "far" (x 10..11).
std::string WriteTwoSurfaceModel(const std::string& folder)
{
    const Bytes file = Form({Chunk("SRFS", Names({"near", "far"})),
                             Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                   {10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}})),
                             Chunk("POLS", Polygon({0, 1, 2, 3}, 1) + Polygon({4, 5, 6, 7}, 2))});
    const std::string path = folder + "/two.lwo";
    WriteBytes(path, file);
    return path;
}

// One triangle per surface, side by side, on surfaces "s1" .. "sN".
std::string WriteManySurfaceModel(const std::string& folder, int surfaces)
{
    std::vector<Vec3f> points;
    Bytes names, polygons;
    for (int s = 0; s < surfaces; s++) {
        names = names + Names({"s" + std::to_string(s + 1)});
        for (Vec3f p : {Vec3f{0, 0, 0}, Vec3f{1, 0, 0}, Vec3f{0, 1, 0}}) points.push_back({p.x + 2 * s, p.y, p.z});
        PutU16(polygons, 3);
        for (int k = 0; k < 3; k++) PutU16(polygons, (uint32_t)(3 * s + k));
        PutU16(polygons, (uint32_t)(s + 1));
    }
    const std::string path = folder + "/many" + std::to_string(surfaces) + ".lwo";
    WriteBytes(path, Form({Chunk("SRFS", names), Chunk("PNTS", Points(points)), Chunk("POLS", polygons)}));
    return path;
}

// Two unit squares side by side on one surface (x 0..1 and 2..3), wound to
// face the viewer of the starting view.
std::string WriteSideBySideModel(const std::string& folder)
{
    const Bytes file = Form({Chunk("SRFS", Names({"skin"})),
                             Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                                   {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}})),
                             Chunk("POLS", Polygon({0, 3, 2, 1}, 1) + Polygon({4, 7, 6, 5}, 1))});
    const std::string path = folder + "/pair.lwo";
    WriteBytes(path, file);
    return path;
}

class View3D : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        for (int& s : surfaceState) s = SurfaceEditable;
    }
};

TEST_F(View3D, StartsClearedAndEmpty)
{
    if (vertexCount != 0 || viewScale != 0.5f || edgeCount != -1)
        GTEST_SKIP() << "needs a fresh process (ctest runs each test in its own)";
    EXPECT_EQ(viewYaw, 180);
    EXPECT_EQ(viewScale, 0.5f);
    EXPECT_EQ(DrawnViewPixels(FrontBuffer), 0);
    EXPECT_EQ(DrawnViewPixels(BackBuffer), 0);
}

TEST_F(View3D, RotationDragOf100UnitsAdds40DegreesOfYaw)
{
    GetModel(TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo");
    solidPreference = 1;
    MoveTo(400, 600);
    const int x0 = InputTable[InputMouseX], y0 = InputTable[InputMouseY];
    Left(1);
    ASSERT_EQ(AppMode, ModeRotateView);
    // A pixel whose overlay x lies exactly 100 units to the right.
    int px = mouse.x;
    while ((int)((1304.0 / ClientWidth) * px) - x0 < 100) px++;
    MoveToPixel(px, mouse.y);
    ASSERT_EQ(InputTable[InputMouseX] - x0, 100);
    EXPECT_FLOAT_EQ(viewYaw, 220.0f);
    EXPECT_FLOAT_EQ(viewPitch, 0.0f);
    EXPECT_EQ(visibleOnlyEval, 1);
    EXPECT_EQ(solidView, 1) << "filled again while dragging: the user chose filled";
    // Moving the mouse up tilts the head's top away.
    int py = mouse.y;
    while ((int)((1020.0 / ClientHeight) * (ClientHeight - py)) - y0 < 50) py--;
    MoveToPixel(px, py);
    EXPECT_FLOAT_EQ(viewPitch, -(InputTable[InputMouseY] - y0) * 0.4f);
    Left(0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(visibleOnlyEval, 0);
    EXPECT_EQ(InputTable[InputLeftButton], 0);
    // The matrix the tools read back is the rotation and its inverse.
    float product[4][4] = {};
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            for (int k = 0; k < 4; k++) product[r][c] += viewMatrix[r][k] * viewInverse[k][c];
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_NEAR(product[r][c], r == c, 1e-5);
    EXPECT_NEAR(viewMatrix[0][0], cosf(220.0f * (float)M_PI / 180), 1e-5);
}

TEST_F(View3D, HidingASurfaceRemovesItsFacesFromTheViewAndFromZoomExtents)
{
    GetModel(WriteTwoSurfaceModel(folder));
    ASSERT_EQ(vertexCount, 8);
    ASSERT_EQ(surfaceCount, 2);
    EXPECT_FLOAT_EQ(boundsMax.x, 11);
    EXPECT_EQ(visibleEdgeCount, 8);
    // The "hidden" square of surface 1 ("far").
    int x, y;
    SurfaceButtonRect(1, SurfaceHidden, &x, &y);
    MoveTo(x + 9, y + 9);
    Left(1);
    Left(0);
    EXPECT_EQ(surfaceState[1], SurfaceHidden);
    EXPECT_EQ(surfaceState[0], SurfaceEditable);
    EXPECT_FLOAT_EQ(boundsMax.x, 1) << "zoom extents counts the visible square only";
    EXPECT_FLOAT_EQ(viewScale, 1.8f);
    EXPECT_EQ(visibleEdgeCount, 4);
    for (int i = 4; i < 8; i++) EXPECT_EQ(vertexDrawn[i], 0) << i;
    for (int i = 0; i < 4; i++) EXPECT_EQ(vertexDrawn[i], 1) << i;
    // The view drew once and swapped: both buffers hold the new picture, so
    // the next swap (a menu opening) does not bring back the old one.
    EXPECT_EQ(DrawnViewPixels(FrontBuffer), DrawnViewPixels(BackBuffer));
    OpenMenu("SPEED");
    MoveTo(600, 600);
    Left(0);
    EXPECT_EQ(vertexDrawn[4], 0);
    // Its button now shows pressed (sunken fill).
    EXPECT_EQ(ReadOverlay(FrontBuffer, x + 9, y + 9).r, 230);

    // Zoom extents from the menu agrees.
    Choose("VIEW", "zoom extents");
    EXPECT_FLOAT_EQ(boundsMax.x, 1);
}

// Every row whose squares cover no menu title is offered: nine surfaces can
// all be locked and hidden. A model with more surfaces than rows says so
// when it is loaded.
TEST_F(View3D, SurfacePanelOffersEveryRowAboveTheMenuTitles)
{
    GetModel(WriteManySurfaceModel(folder, 9));
    ASSERT_EQ(surfaceCount, 9);
    ASSERT_EQ(SurfacePanelRows(), 9);
    EXPECT_EQ(std::string(statusText).find("surface panel"), std::string::npos) << statusText;
    for (int s = 0; s < 9; s++)
        for (int k : {SurfaceLocked, SurfaceHidden}) {
            int x, y;
            SurfaceButtonRect(s, k, &x, &y);
            MoveTo(x + 9, y + 9);
            Left(1);
            Left(0);
            EXPECT_EQ(surfaceState[s], k) << "surface " << s + 1;
            if (s == 8 && k == SurfaceHidden)
                EXPECT_STREQ(statusText,
                             "Every surface is hidden: click a surface's E square (top left) to show it again");
            else
                EXPECT_EQ(std::string(statusText), "surface s" + std::to_string(s + 1) + ": " +
                                                       (k == SurfaceLocked ? "locked" : "hidden"));
        }
    EXPECT_EQ(ReadOverlay(FrontBuffer, 12 + 40, 930 - 20 * 8 + 9).r, 230) << "the last row's hidden square shows pressed";
    // The rows end just above the first title: the next one would cover it.
    auto covers = [](int s) {
        int x0, y0, x1, y1;
        SurfaceButtonRect(s, 0, &x0, &y0);
        SurfaceButtonRect(s, 2, &x1, &y1);
        for (int m = 0; m < MenuBar.menuCount; m++) {
            const MenuRect r = MenuTitleRect(m);
            if (x0 <= r.x1 && r.x0 <= x1 + 18 && y0 <= r.y1 && r.y0 <= y1 + 18) return true;
        }
        return false;
    };
    for (int s = 0; s < 9; s++) EXPECT_FALSE(covers(s)) << "row " << s;
    EXPECT_TRUE(covers(9));
    for (int& state : surfaceState) state = SurfaceEditable;

    GetModel(WriteManySurfaceModel(folder, 12));
    ASSERT_EQ(surfaceCount, 12);
    EXPECT_EQ(SurfacePanelRows(), 9);
    EXPECT_EQ(std::string(statusText), "This model has 12 surfaces; the surface panel has room for the first 9");
}

// The squares' columns are headed, and the row under the mouse names its
// surface beside it until the mouse leaves.
TEST_F(View3D, TheSurfacePanelSaysWhatItsSquaresAre)
{
    int x, y;
    SurfaceButtonRect(0, 0, &x, &y);
    const std::vector<Rgb> empty = ReadOverlayRect(FrontBuffer, x, y + 18, x + 60, y + 40);
    GetModel(WriteTwoSurfaceModel(folder));
    const std::vector<Rgb> headed = ReadOverlayRect(FrontBuffer, x, y + 18, x + 60, y + 40);
    EXPECT_FALSE(headed == empty) << "E, L and H above the squares";
    EXPECT_TRUE(headed == ReadOverlayRect(BackBuffer, x, y + 18, x + 60, y + 40));

    const std::vector<Rgb> beside = ReadOverlayRect(FrontBuffer, x + 66, y - 30, x + 300, y + 10);
    int x1, y1;
    SurfaceButtonRect(1, SurfaceLocked, &x1, &y1);
    MoveTo(x1 + 9, y1 + 9);
    EXPECT_FALSE(beside == ReadOverlayRect(FrontBuffer, x + 66, y - 30, x + 300, y + 10)) << "far: editable";
    EXPECT_TRUE(beside == ReadOverlayRect(BackBuffer, x + 66, y - 30, x + 300, y + 10));
    MoveTo(600, 600);
    EXPECT_TRUE(beside == ReadOverlayRect(FrontBuffer, x + 66, y - 30, x + 300, y + 10)) << "gone with the mouse";
    EXPECT_TRUE(ReadBlock(FrontBuffer, 0, 0, ClientWidth, ClientHeight) ==
                ReadBlock(BackBuffer, 0, 0, ClientWidth, ClientHeight));
}

TEST_F(View3D, LockedSurfaceIsTealInTheWireframe)
{
    GetModel(WriteTwoSurfaceModel(folder));
    int x, y;
    SurfaceButtonRect(0, SurfaceLocked, &x, &y);
    MoveTo(x + 9, y + 9);
    Left(1);
    Left(0);
    ASSERT_EQ(surfaceState[0], SurfaceLocked);
    solidView = 0;
    solidPreference = 0;
    SetupView();
    DrawView();
    EXPECT_GT(CountViewColour(Rgb{0, 150, 160}), 50) << "teal lines";
    EXPECT_GT(CountViewColour(Rgb{220, 220, 220}), 50) << "the other square in the plain line colour";
    // A selected vertex colours the edges that start at it.
    selectionWeight[4] = 1.0f;
    SetupView();
    DrawView();
    EXPECT_GT(CountViewColour(Rgb{228, 168, 128}), 10);
}

TEST_F(View3D, ZoomSelectFramesTheSelectedVertices)
{
    GetModel(WriteTwoSurfaceModel(folder));
    for (int i = 4; i < 8; i++) selectionWeight[i] = 0.5f;
    Choose("VIEW", "zoom select");
    EXPECT_FLOAT_EQ(boundsMin.x, 10);
    EXPECT_FLOAT_EQ(viewCentre.x, -10.5f);
    EXPECT_EQ(InputTable[InputZoomSelected], 0);
    // Nothing selected: the framing stays as it is.
    for (int i = 0; i < 8; i++) selectionWeight[i] = 0;
    const float scale = viewScale;
    Choose("VIEW", "zoom select");
    EXPECT_EQ(viewScale, scale);
    EXPECT_FLOAT_EQ(viewCentre.x, -10.5f);
}

TEST_F(View3D, FilledAndWireframeDrawBothShowTheHead)
{
    GetModel(TAVRIN_SHARED_FIXTURES "/lwob/java3d_greenball.lwo");
    AppMode = ModeIdle;
    solidView = 1;
    SetupView();
    DrawView();   // into the back buffer, then swapped to the front
    const int filled = DrawnViewPixels();
    solidView = 0;
    SetupView();
    DrawView();
    const int wire = DrawnViewPixels();
    EXPECT_GT(filled, wire) << "a filled ball covers more than its lines";
    EXPECT_GT(wire, 500);
    // Every vertex of the ball is on a drawn edge or face.
    for (int i = 0; i < vertexCount; i++) ASSERT_EQ(vertexDrawn[i], 1) << i;
}

TEST_F(View3D, SelectedFacesAreTintedInTheFilledView)
{
    GetModel(WriteSideBySideModel(folder));
    ASSERT_EQ(vertexCount, 8);
    for (int i = 0; i < 4; i++) selectionWeight[i] = 1.0f;   // the square at x 0..1
    solidView = 1;
    SetupView();
    DrawView();
    // Both squares face the viewer flat and lit alike: one shows in the lit
    // grey of the model, the selected one in the selection's warm colour.
    Rgb grey{}, warm{};
    int greyCount = 0, warmCount = 0, drawn = 0;
    for (const Rgb& p : ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1)) {
        if (p == ViewClear) continue;
        drawn++;
        if (std::abs(p.r - p.b) < 4) grey = p, greyCount++;
        if (p.r > p.g + 20 && p.g > p.b + 20) warm = p, warmCount++;
    }
    EXPECT_GT(greyCount, 5000) << grey;
    EXPECT_NEAR(warmCount, greyCount, greyCount / 50) << warm;
    EXPECT_EQ(warmCount + greyCount, drawn);
    // The tint is the selection colour (228, 168, 128) under the same light.
    EXPECT_NEAR(warm.r, grey.r * 228 / 255, 12) << warm << " beside " << grey;
    EXPECT_NEAR(warm.g, grey.g * 168 / 255, 12) << warm << " beside " << grey;
    EXPECT_NEAR(warm.b, grey.b * 128 / 255, 12) << warm << " beside " << grey;
}

}  // namespace
