#include "window/panels/surface_panel.h"

#include <algorithm>

#include "core/base/modes.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "window/draw/boxes.h"
#include "window/draw/menu.h"
#include "window/draw/primitives.h"
#include "window/view/view.h"

enum { SurfaceButtonSize = 18, SurfaceRowTop = 930, SurfaceRowPitch = 20 };

// Whether the squares of row s would cover a menu title (they may lie over
// the column's background above the first title).
static bool SurfaceRowCoversATitle(int s)
{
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
    return y0 < 0;
}

int SurfacePanelRows()
{
    // Rows run downward from y 930, as long as they cover no menu title.
    int rows = 0;
    while (rows < surfaceCount && rows < MaxGroups && !SurfaceRowCoversATitle(rows))
        rows++;
    return rows;
}

void SurfaceButtonRect(int s, int k, int* x0, int* y0)
{
    *x0 = 10 + 20 * k;
    *y0 = SurfaceRowTop - SurfaceRowPitch * s;
}

void DrawSurfacePanel()
{
    ResetOverlay();
    const int rows = SurfacePanelRows();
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
            if (!MouseInRect(x, y, x + SurfaceButtonSize, y + SurfaceButtonSize) || surfaceState[s] == k)
                continue;
            surfaceState[s] = k;
            DrawSurfacePanel();
            std::fill(vertexDrawn.begin(), vertexDrawn.begin() + std::min<size_t>(vertexCount, vertexDrawn.size()), 0);
            ZoomToFit(InputQuery(InputZoomSelected) == 1);
            SetupView();
            DrawView();
            DrawSurfacePanel();
            AssignVertexGroups();
            CountVisibleEdges();
            static const char* const names[] = {"editable", "locked", "hidden"};
            ShowStatusNow("surface %s: %s", surfaceNames[s < MaxSurfaceNames ? s : 0], names[k]);
        }
}
