#include "window/draw/menu.h"

#include <cstdio>
#include <cstring>

#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "core/base/modes.h"
#include "core/base/screen.h"

MenuBarState MenuBar;
int32_t openMenu = -1;
int32_t lastHighlighted = -1;
int32_t menuReturnMode = ModeIdle;

// ---------------------------------------------------------------------------
// Building

void StartMenuBar(int originX, int originY, int width)
{
    MenuBar.originX = originX;
    MenuBar.originY = originY;
    MenuBar.columnWidth = width;
    MenuBar.runningPosition = 0;
    MenuBar.menuCount = 0;
}

void MakeMenu(MenuRecord* record, const char* title)
{
    memset(record, 0, sizeof *record);
    record->width = MenuTitleWidth;
    record->height = MenuTitleHeight;
    record->hovered = -1;
    snprintf(record->title, sizeof record->title, "%s", title);
}

void AddMenuItem(MenuRecord* record, const char* label, int32_t* state, void (*command)())
{
    if (record->itemCount >= MenuItemSlots)
        return;
    MenuItem& item = record->items[record->itemCount++];
    snprintf(item.label, sizeof item.label, "%s", label);
    item.check = state ? *state : 0;
    item.state = state;
    item.command = command;
}

void AppendMenu(const MenuRecord* record)
{
    if (MenuBar.menuCount >= MenuSlots)
        return;
    MenuRecord& slot = MenuBar.menus[MenuBar.menuCount++];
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
    return {m.x, ListY(menu), m.x + m.width, ListY(menu) + m.height};
}

MenuRect MenuItemRect(int menu, int item)
{
    const int X = ListX(menu), Y = ListY(menu);
    return {X + 97, Y + 5 - MenuItemPitch * item, X + 380, Y + 24 - MenuItemPitch * item};
}

MenuRect MenuListRect(int menu)
{
    const int X = ListX(menu), Y = ListY(menu), n = MenuBar.menus[menu].itemCount;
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
    SwapFrame();
    DrawMenuTitle(menu);
}

static void DrawItem(int menu, int item, bool highlighted)
{
    const MenuItem& it = MenuBar.menus[menu].items[item];
    const MenuRect r = MenuItemRect(menu, item);
    const int X = ListX(menu), Yi = ListY(menu) + 10 - MenuItemPitch * item;
    if (highlighted) {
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

// The list goes into the front buffer only, so it shows at once and the back
// buffer keeps the picture without it.
static void DrawList(int menu)
{
    const MenuRecord& m = MenuBar.menus[menu];
    const int X = ListX(menu), Y = ListY(menu), n = m.itemCount;
    DrawToFront();
    ResetOverlay();
    DrawRaisedBox(Corner(X + 90, Y + 10 - MenuItemPitch * n), Corner(X + 390, Y + 30));
    DrawSunkenBox(Corner(X + 95, Y + 20 - MenuItemPitch * n), Corner(X + 385, Y + 27));
    for (int i = 0; i < n; i++)
        DrawItem(menu, i, false);
    DrawToBack();
}

static void DrawItemInFront(int menu, int item, bool highlighted)
{
    DrawToFront();
    ResetOverlay();
    DrawItem(menu, item, highlighted);
    DrawToBack();
}

// ---------------------------------------------------------------------------
// Interaction

static void OpenList(int menu)
{
    MenuRecord& m = MenuBar.menus[menu];
    menuReturnMode = ModeIdle;
    for (int i = 0; i < m.itemCount; i++)
        if (m.items[i].state)
            m.items[i].check = *m.items[i].state;
    DrawList(menu);
}

static int HoveredItem(int menu)
{
    const MenuRecord& m = MenuBar.menus[menu];
    const MenuRect outer = MenuListRect(menu);
    if (!MouseInRect(outer.x0, outer.y0, outer.x1, outer.y1))
        return -1;
    int hovered = -1;
    for (int i = 0; i < m.itemCount; i++) {
        const MenuRect r = MenuItemRect(menu, i);
        if (MouseInRect(r.x0, r.y0, r.x1, r.y1))
            hovered = i;
    }
    return hovered;
}

static void TrackList(int menu)
{
    MenuRecord& m = MenuBar.menus[menu];
    SampleMouse();
    m.hovered = HoveredItem(menu);
    if (m.hovered == lastHighlighted)
        return;
    if (m.hovered >= 0)
        DrawItemInFront(menu, m.hovered, true);
    if (lastHighlighted >= 0 && lastHighlighted < m.itemCount)
        DrawItemInFront(menu, lastHighlighted, false);
    lastHighlighted = m.hovered;
}

static void CloseList(int menu)
{
    MenuRecord& m = MenuBar.menus[menu];
    DrawList(menu);
    SwapFrame();   // the picture without the list comes to the front
    bool ran = false;
    const int h = m.hovered;
    if (h >= 0 && h < MenuChoosableItems && h < m.itemCount) {
        MenuItem& item = m.items[h];
        if (item.state) {
            if (*item.state == 0)
                *item.state = 1;
            else if (*item.state == 1)
                *item.state = 0;
            item.check = *item.state;
        }
        if (item.command) {
            // Both buffers show the list with its new check while the command
            // runs (a dialog may keep it up for a while).
            DrawList(menu);
            SwapFrame();
            DrawList(menu);
            item.command();
            AppMode = menuReturnMode;
            RepaintPanels();
            ran = true;
        }
    }
    if (!ran)
        RepaintPanels();
}

void MenuStep()
{
    if (AppMode == ModeIdle && InputQuery(InputLeftButton) == 1) {
        openMenu = -1;
        SampleMouse();
        for (int i = 0; i < MenuBar.menuCount; i++) {
            // The hot rectangle is the drawn title box, so a press lands on
            // the title the user sees.
            const MenuRect r = MenuTitleRect(i);
            if (!MouseInRect(r.x0, r.y0, r.x1, r.y1))
                continue;
            openMenu = i;
            AppMode = ModeMenu;
            MenuBar.menus[i].open = 1;
            MenuBar.menus[i].hovered = -1;
            RedrawMenuTitle(i);
            OpenList(i);
            break;
        }
    }
    if (AppMode != ModeMenu || openMenu < 0)
        return;
    ResetOverlay();
    if (MenuBar.menus[openMenu].itemCount >= 1) {
        TrackList(openMenu);
        SampleMouse();
    }
    if (InputQuery(InputLeftButton) == 2) {
        const int menu = openMenu;
        MenuBar.menus[menu].open = 0;
        RedrawMenuTitle(menu);
        CloseList(menu);
        openMenu = -1;
        InputTable[InputLeftButton] = 0;
        AppMode = menuReturnMode;
    }
}
