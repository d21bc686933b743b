/*
 * Draws and handles a small panel of surface rows near the lower left, each with three squares for
 * the states editable, locked and hidden, where the sunken square marks the row's value in
 * surfaceState. The number of rows shown is worked out again by every caller through
 * SurfacePanelRows, so the panel shrinks when menu titles would be covered. A click on a different
 * square sets that row's state, then redraws the view and the panel and recounts vertex groups and
 * visible edges. While idle, hovering over a row shows its name and state beside the squares in
 * the front buffer only, and hoveredRow records which row that label belongs to.
 */
#include "window/panels/surface_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/base/modes.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/menu.h"
#include "window/draw/primitives.h"
#include "window/platform/platform.h"
#include "window/view/view.h"

enum { SurfaceButtonSize = 18, SurfaceRowTop = 930, SurfaceRowPitch = 20 };

// Declared here because SurfacePanelClick clears it, and it is defined further down with the hover
// code.
extern int32_t hoveredRow;

// Whether the squares of row s would cover a menu title (they may lie over
// the column's background above the first title).
static bool SurfaceRowCoversATitle(int s)
{
    // The row's box runs from the corner of square 0 to the far corner of square 2. For row 3 that
    // is x 10..68, y 870..888.
    int x0, y0, x1, y1;
    SurfaceButtonRect(s, 0, &x0, &y0);
    SurfaceButtonRect(s, 2, &x1, &y1);
    x1 += SurfaceButtonSize;
    y1 += SurfaceButtonSize;
    for (int m = 0; m < MenuBar.menuCount; m++) {
        const MenuRect r = MenuTitleRect(m);
        if (x0 <= r.x1 && r.x0 <= x1 && y0 <= r.y1 && r.y0 <= y1)
            return true;
    }
    // A row whose bottom falls below y 0 also counts as covering, so the rows stop at the window's
    // lower edge.
    return y0 < 0;
}

int SurfacePanelRows()
{
    // Rows run downward from y 930, as long as they cover no menu title.
    int rows = 0;
    // The count stops at the first row that covers a title, so later rows are never tested. It is
    // also capped by surfaceCount and MaxGroups.
    while (rows < surfaceCount && rows < MaxGroups && !SurfaceRowCoversATitle(rows))
        rows++;
    return rows;
}

// Squares sit 20 units apart and are 18 wide, leaving a 2-unit gap. Rows go down 20 units each, so
// row 0's square 1 is at (30, 930) and row 2's is at (30, 890).
void SurfaceButtonRect(int s, int k, int* x0, int* y0)
{
    *x0 = 10 + 20 * k;
    *y0 = SurfaceRowTop - SurfaceRowPitch * s;
}

static const char* const stateNames[] = {"editable", "locked", "hidden"};

void DrawSurfacePanel()
{
    ResetOverlay();
    const int rows = SurfacePanelRows();
    // The columns' headings: editable, locked, hidden.
    if (rows > 0) {
        static const char* const headings[] = {"E", "L", "H"};
        SetColour(50, 50, 55);
        for (int k = 0; k < 3; k++) {
            int x, y;
            SurfaceButtonRect(0, k, &x, &y);
            SetTextPosition(x + 2, y + SurfaceButtonSize + 5);
            DrawText(headings[k]);
        }
    }
    // Square k of row s is sunken exactly when surfaceState[s] equals k: 0 editable, 1 locked, 2
    // hidden.
    for (int s = 0; s < rows; s++)
        for (int k = 0; k < 3; k++) {
            int x, y;
            SurfaceButtonRect(s, k, &x, &y);
            const Vec3f p0 = {(float)x, (float)y, 0};
            const Vec3f p1 = {(float)(x + SurfaceButtonSize), (float)(y + SurfaceButtonSize), 0};
            if (surfaceState[s] == k)
                DrawSunkenBox(p0, p1);
            else
                DrawRaisedBox(p0, p1);
        }
}

void SurfacePanelClick()
{
    if (AppMode != ModeIdle || InputQuery(InputLeftButton) != 1)
        return;
    SampleMouse();
    const int rows = SurfacePanelRows();
    for (int s = 0; s < rows; s++)
        for (int k = 0; k < 3; k++) {
            int x, y;
            SurfaceButtonRect(s, k, &x, &y);
            // A click on the square already sunken changes nothing and redraws nothing.
            if (!MouseInRect(x, y, x + SurfaceButtonSize, y + SurfaceButtonSize) || surfaceState[s] == k)
                continue;
            surfaceState[s] = k;
            DrawSurfacePanel();
            // Clears the first vertexCount entries of vertexDrawn, bounded by the vector's size,
            // before the zoom and redraw.
            std::fill(vertexDrawn.begin(), vertexDrawn.begin() + std::min<size_t>(vertexCount, vertexDrawn.size()), 0);
            // The zoom fits the selection only while InputZoomSelected reads 1.
            ZoomToFit(InputQuery(InputZoomSelected) == 1);
            SetupView();
            DrawView();
            DrawSurfacePanel();
            AssignVertexGroups();
            CountVisibleEdges();
            bool allHidden = true;
            for (int r = 0; r < surfaceCount && r < MaxGroups; r++) allHidden &= surfaceState[r] == 2;
            if (allHidden)
                ShowStatusNow("Every surface is hidden: click a surface's E square (top left) to show it again");
            else
                ShowStatusNow("surface %s: %s", surfaceNames[s < MaxSurfaceNames ? s : 0], stateNames[k]);
            // Forgets the hovered row without restoring the buffers. The next hover step then
            // draws the name afresh with the new state.
            hoveredRow = -1;
        }
}

// ---------------------------------------------------------------------------
// The name of the row under the mouse, beside the squares, in the front
// buffer only: the back buffer keeps the picture without it.

int32_t hoveredRow = -1;

void ResetSurfacePanel() { hoveredRow = -1; }

static int RowUnderMouse()
{
    const int rows = SurfacePanelRows();
    for (int s = 0; s < rows; s++) {
        int x0, y0, x1, y1;
        SurfaceButtonRect(s, 0, &x0, &y0);
        SurfaceButtonRect(s, 2, &x1, &y1);
        // Each row is hit over its three squares plus a one-unit margin all round, so the 2-unit
        // gaps between squares still count.
        if (MouseInRect(x0 - 1, y0 - 1, x1 + SurfaceButtonSize + 1, y1 + SurfaceButtonSize + 1))
            return s;
    }
    return -1;
}

static void TakeNameAway()
{
    // The back buffer holds the picture without the name: both get it.
    SwapFrame();
    // Both buffers end up holding the back buffer's picture, without the name.
    PlatformCopyFrontToBack(0, 0, ClientWidth, ClientHeight);
}

void SurfacePanelHover()
{
    // A press or any other mode clears the label at once, so the name never stays over a click's
    // redraw.
    if (AppMode != ModeIdle || InputQuery(InputLeftButton) == 1) {
        if (hoveredRow >= 0) TakeNameAway();
        hoveredRow = -1;
        return;
    }
    SampleMouse();
    const int row = RowUnderMouse();
    // An unchanged row draws nothing, so the front buffer is only touched when the row under the
    // mouse changes.
    if (row == hoveredRow)
        return;
    if (hoveredRow >= 0)
        TakeNameAway();
    hoveredRow = row;
    if (row < 0)
        return;
    char text[SurfaceNameSize + 40];
    // The name is cut to SurfaceNameSize characters, so the text fits beside ": " and the longest
    // state name. A row at or past MaxSurfaceNames shows name 0.
    snprintf(text, sizeof text, "%.*s: %s", (int)SurfaceNameSize, surfaceNames[row < MaxSurfaceNames ? row : 0], stateNames[surfaceState[row]]);
    int x, y;
    SurfaceButtonRect(row, 2, &x, &y);
    // TextWidth is in window pixels. Scaling by OverlayWidth/ClientWidth turns it into
    // OverlayUnits, and 12 adds the box's padding.
    const int width = (int)(TextWidth(text) * (double)OverlayWidth / ClientWidth) + 12;
    const int x0 = x + SurfaceButtonSize + 6;
    DrawToFront();
    ResetOverlay();
    DrawRaisedLitBox(Vec3f{(float)x0, (float)(y - 6), 0}, Vec3f{(float)(x0 + width), (float)(y + SurfaceButtonSize + 6), 0});
    SetColour(40, 40, 45);
    SetTextPosition(x0 + 4, y + 2);
    DrawText(text);
    DrawToBack();
}
