// The menu column at the left of the window and its pull-down lists: the
// table, its geometry and its drawing. What the mouse does with them is
// window/steps/menu_steps.h.
#pragma once

#include <cstdint>

enum {
    MenuTextSize = 256,
    MenuItemSlots = 60,
    MenuChoosableItems = 40,   // items 40..59 can be stored but are never chosen
    MenuSlots = 35,
    MenuTitleWidth = 80,
    MenuTitleHeight = 26,
    MenuItemPitch = 20,
};

struct MenuItem {
    char label[MenuTextSize];
    int32_t check;            // shown state: 0 raised, 1 sunken
    int32_t* state;           // owned by the command's subsystem, or null
    void (*command)();        // or null
};

struct MenuRecord {
    int32_t x, y;             // column origin x; title's distance above the origin y
    int32_t open;             // 1 while this menu's list is shown
    int32_t width, height;    // title size, 80 x 26
    char title[MenuTextSize];
    MenuItem items[MenuItemSlots];
    int32_t itemCount;
    int32_t hovered;          // item under the mouse at the last tracking, -1 none
};

struct MenuBarState {
    int32_t originX, originY;  // 5, 250 with the start-up table
    int32_t columnWidth;       // 80
    int32_t runningPosition;   // grows by title width + 2 per menu
    int32_t menuCount;
    MenuRecord menus[MenuSlots];
};
extern MenuBarState MenuBar;

// Building (start-up).
void StartMenuBar(int originX, int originY, int width);
void MakeMenu(MenuRecord* record, const char* title);
// Writes the next item of the record; items beyond the 60 slots are dropped.
void AddMenuItem(MenuRecord* record, const char* label, int32_t* state, void (*command)());
void AppendMenu(const MenuRecord* record);

// Geometry in OverlayUnits, for drawing and for the tests.
struct MenuRect { int x0, y0, x1, y1; };
MenuRect MenuTitleRect(int menu);            // the drawn title box
MenuRect MenuItemRect(int menu, int item);   // the item's box in the open list
MenuRect MenuListRect(int menu);             // the list's outer box

// Drawing.
void DrawMenuBar();
void DrawMenuTitle(int menu);
void RedrawMenuTitle(int menu);
// The open list goes into the front buffer only, so it shows at once and the
// back buffer keeps the picture without it.
void DrawMenuList(int menu);
void DrawMenuItemInFront(int menu, int item, bool highlighted);
