#include "window/steps/menu_steps.h"

#include <initializer_list>

#include "core/base/modes.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/screen/screen.h"

// Program: from start-up (ResetMenuState) on.
int32_t openMenu = -1;
int32_t lastHighlighted = -1;
int32_t menuReturnMode = ModeIdle;

int32_t menuSharedState = 0;
int32_t putSequenceState = 0;
int32_t putPosesState = 0;
int32_t getModelState = 0;
int32_t getPosesState = 0;
int32_t getAudioState = 0;
int32_t editNeutralState = 0;
int32_t replaceNeutralState = 0;
int32_t deformPosesState = 0;

// 1 while a list opened by a click waits for a second click.
static int32_t listStaysOpen = 0;

void ResetMenuState()
{
    openMenu = -1;
    listStaysOpen = 0;
    lastHighlighted = -1;
    menuReturnMode = ModeIdle;
    for (int32_t* state : {&menuSharedState, &putSequenceState, &putPosesState, &getModelState, &getPosesState,
                           &getAudioState, &editNeutralState, &replaceNeutralState, &deformPosesState})
        *state = 0;
}

static void OpenList(int menu)
{
    MenuRecord& m = MenuBar.menus[menu];
    menuReturnMode = ModeIdle;
    for (int i = 0; i < m.itemCount; i++)
        if (m.items[i].state)
            m.items[i].check = *m.items[i].state;
    DrawMenuList(menu);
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
        DrawMenuItemInFront(menu, m.hovered, true);
    if (lastHighlighted >= 0 && lastHighlighted < m.itemCount)
        DrawMenuItemInFront(menu, lastHighlighted, false);
    lastHighlighted = m.hovered;
}

// The item whose command is to run, or nullptr once the panels are repainted.
static MenuItem* CloseList(int menu)
{
    MenuRecord& m = MenuBar.menus[menu];
    DrawMenuList(menu);
    SwapFrame();   // the picture without the list comes to the front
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
            DrawMenuList(menu);
            SwapFrame();
            DrawMenuList(menu);
            return &item;
        }
    }
    RepaintPanels();
    return nullptr;
}

static void EndMenu()
{
    openMenu = -1;
    listStaysOpen = 0;
    InputTable[InputLeftButton] = 0;
    AppMode = menuReturnMode;
}

// A press and release on the title itself: the list stays open.
static bool ReleasedOnTitle(int menu)
{
    const MenuRect r = MenuTitleRect(menu);
    return MouseInRect(r.x0, r.y0, r.x1, r.y1) != 0;
}

MenuItem* MenuStep()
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
            listStaysOpen = 0;
            AppMode = ModeMenu;
            MenuBar.menus[i].open = 1;
            MenuBar.menus[i].hovered = -1;
            RedrawMenuTitle(i);
            OpenList(i);
            break;
        }
    }
    if (AppMode != ModeMenu || openMenu < 0)
        return nullptr;
    ResetOverlay();
    if (MenuBar.menus[openMenu].itemCount >= 1) {
        TrackList(openMenu);
        SampleMouse();
    }
    if (InputQuery(InputLeftButton) != 2)
        return nullptr;
    const int menu = openMenu;
    if (!listStaysOpen && MenuBar.menus[menu].hovered < 0 && ReleasedOnTitle(menu)) {
        listStaysOpen = 1;
        InputTable[InputLeftButton] = 0;
        return nullptr;
    }
    MenuBar.menus[menu].open = 0;
    RedrawMenuTitle(menu);
    if (MenuItem* chosen = CloseList(menu))
        return chosen;
    EndMenu();
    return nullptr;
}

void CloseOpenMenu()
{
    if (AppMode != ModeMenu || openMenu < 0)
        return;
    MenuBar.menus[openMenu].open = 0;
    RedrawMenuTitle(openMenu);
    DrawMenuList(openMenu);
    SwapFrame();
    RepaintPanels();
    EndMenu();
}

void FinishMenuCommand()
{
    AppMode = menuReturnMode;
    RepaintPanels();
    EndMenu();
}
