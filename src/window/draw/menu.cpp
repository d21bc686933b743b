/*
 * Builds and draws a column of menu titles and their drop-down lists. StartMenuBar resets the
 * shared MenuBar. MakeMenu and AddMenuItem then fill a caller's record, and AppendMenu copies it
 * into the bar, so items must be added before appending. The rectangle functions derive every
 * title, item and list position from the bar origin and each record's stacked offset, and the
 * drawing and hit code share them. Lists and single items are painted into the front buffer only,
 * then the back buffer is selected again.
 */
#include "window/draw/menu.h"

#include <cstdio>
#include <cstring>

#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"

MenuBarState MenuBar;

// ---------------------------------------------------------------------------
// Building

void StartMenuBar(int originX, int originY, int width)
{
    MenuBar.originX = originX;
    MenuBar.originY = originY;
    MenuBar.columnWidth = width;
    // Zeroing the running position makes the next AppendMenu place its title at offset 0.
    MenuBar.runningPosition = 0;
    MenuBar.menuCount = 0;
}

void MakeMenu(MenuRecord* record, const char* title)
{
    // Zeroing clears itemCount, open and every item; hovered -1 marks no item under the mouse.
    memset(record, 0, sizeof *record);
    record->width = MenuTitleWidth;
    record->height = MenuTitleHeight;
    record->hovered = -1;
    snprintf(record->title, sizeof record->title, "%s", title);
}

void AddMenuItem(MenuRecord* record, const char* label, int32_t* state, void (*command)())
{
    // Items past MenuItemSlots are dropped without notice.
    if (record->itemCount >= MenuItemSlots)
        return;
    MenuItem& item = record->items[record->itemCount++];
    snprintf(item.label, sizeof item.label, "%s", label);
    // check takes the value *state has now; the pointer is kept for later reads.
    item.check = state ? *state : 0;
    item.state = state;
    item.command = command;
}

void AppendMenu(const MenuRecord* record)
{
    if (MenuBar.menuCount >= MenuSlots)
        return;
    MenuRecord& slot = MenuBar.menus[MenuBar.menuCount++];
    // The bar holds a copy, so later changes to the caller's record do not reach it.
    slot = *record;
    slot.x = MenuBar.originX;
    slot.y = MenuBar.runningPosition;
    // Titles are stacked by their width, not their height: 82 units apart.
    MenuBar.runningPosition += record->width + 2;
}

// ---------------------------------------------------------------------------
// Geometry. X and Y are the list's reference point: 5 units right of the
// drawn title box, at the title's bottom.

static int ListX(int menu) { return MenuBar.originX + MenuBar.menus[menu].x; }
static int ListY(int menu) { return MenuBar.originY + MenuBar.menus[menu].y; }

MenuRect MenuTitleRect(int menu)
{
    const MenuRecord& m = MenuBar.menus[menu];
    // The offset y gets originY added: with originY 500, a menu at y 82 has its title from 582 to
    // 582 + height.
    return {m.x, ListY(menu), m.x + m.width, ListY(menu) + m.height};
}

MenuRect MenuItemRect(int menu, int item)
{
    const int X = ListX(menu), Y = ListY(menu);
    // Item k sits MenuItemPitch*k below item 0, which spans Y+5 to Y+24.
    return {X + 97, Y + 5 - MenuItemPitch * item, X + 380, Y + 24 - MenuItemPitch * item};
}

MenuRect MenuListRect(int menu)
{
    const int X = ListX(menu), Y = ListY(menu), n = MenuBar.menus[menu].itemCount;
    // The list's top stays at Y+30 while its bottom drops one pitch per item; this is the outer
    // box DrawMenuList draws.
    return {X + 90, Y + 10 - MenuItemPitch * n, X + 390, Y + 30};
}

static Vec3f Corner(int x, int y) { return Vec3f{(float)x, (float)y, 0}; }

// ---------------------------------------------------------------------------
// Drawing

void DrawMenuTitle(int menu)
{
    const MenuRecord& m = MenuBar.menus[menu];
    const MenuRect r = MenuTitleRect(menu);
    if (m.open)
        DrawSunkenBox(Corner(r.x0, r.y0), Corner(r.x1, r.y1));
    else
        DrawRaisedBox(Corner(r.x0, r.y0), Corner(r.x1, r.y1));
    SetColour(50, 50, 55);
    SetTextPosition(m.x + 5, r.y0 + 5);
    DrawText(m.title);
}

void DrawMenuBar()
{
    ResetOverlay();
    DrawFilledFrame(Corner(MenuBar.originX, MenuBar.originY),
                    Corner(MenuBar.originX + MenuBar.columnWidth, MenuBar.originY + MenuBar.runningPosition));
    for (int i = 0; i < MenuBar.menuCount; i++)
        DrawMenuTitle(i);
}

void RedrawMenuTitle(int menu)
{
    ResetOverlay();
    SampleMouse();
    DrawMenuTitle(menu);
    // The title is drawn, the frames swapped and the title drawn again, so both buffers show the
    // new state.
    SwapFrame();
    DrawMenuTitle(menu);
}

static void DrawItem(int menu, int item, bool highlighted)
{
    const MenuItem& it = MenuBar.menus[menu].items[item];
    const MenuRect r = MenuItemRect(menu, item);
    const int X = ListX(menu), Yi = ListY(menu) + 10 - MenuItemPitch * item;
    if (highlighted) {
        // A checked item stays sunken. Highlighting switches to the lit box, adds a triangle at
        // X+110 and moves the label to X+140.
        if (it.check)
            DrawSunkenLitBox(Corner(r.x0, r.y0), Corner(r.x1, r.y1));
        else
            DrawRaisedLitBox(Corner(r.x0, r.y0), Corner(r.x1, r.y1));
        if (it.check)
            SetColour(55, 55, 50);
        else
            SetColour(80, 80, 128);
        BeginPolygon();
        Vertex2i(X + 110, Yi);
        Vertex2i(X + 110, Yi + 10);
        Vertex2i(X + 120, Yi + 5);
        EndPolygon();
        SetColour(50, 50, 52);
        SetTextPosition(X + 140, Yi);
    } else {
        if (it.check)
            DrawSunkenBox(Corner(r.x0, r.y0), Corner(r.x1, r.y1));
        else
            DrawRaisedBox(Corner(r.x0, r.y0), Corner(r.x1, r.y1));
        SetColour(50, 50, 52);
        SetTextPosition(X + 110, Yi);
    }
    DrawText(it.label);
}

void DrawMenuList(int menu)
{
    const MenuRecord& m = MenuBar.menus[menu];
    const int X = ListX(menu), Y = ListY(menu), n = m.itemCount;
    // Only the front buffer gets the list, so the back buffer keeps the picture without it for
    // restoring.
    DrawToFront();
    ResetOverlay();
    DrawRaisedBox(Corner(X + 90, Y + 10 - MenuItemPitch * n), Corner(X + 390, Y + 30));
    DrawSunkenBox(Corner(X + 95, Y + 20 - MenuItemPitch * n), Corner(X + 385, Y + 27));
    for (int i = 0; i < n; i++)
        DrawItem(menu, i, false);
    DrawToBack();
}

void DrawMenuItemInFront(int menu, int item, bool highlighted)
{
    DrawToFront();
    ResetOverlay();
    DrawItem(menu, item, highlighted);
    DrawToBack();
}
