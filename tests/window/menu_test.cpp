// The menu column as a person uses it: opening, tracking, choosing, missing.
#include "window/window_harness.h"

#include "window/view/view.h"
#include "core/time/transport.h"
#include "window/shell/startup.h"
#include "window/steps/deform_tools.h"
#include "window/steps/menu_steps.h"

namespace {

using MenuColumn = WindowTest;

TEST_F(MenuColumn, TableHasSevenMenusInOrderWithTheGeometryOfTheColumn)
{
    const char* titles[] = {"EXIT", "VIEW", "PUT", "GET", "TOOL", "EDIT", "SPEED"};
    ASSERT_EQ(MenuBar.menuCount, 7);
    for (int i = 0; i < 7; i++) EXPECT_STREQ(MenuBar.menus[i].title, titles[i]);
    const int speed = FindMenu("SPEED");
    EXPECT_EQ(MenuTitleRect(speed).y0, 742);
    EXPECT_EQ(MenuTitleRect(speed).y1, 768);
    const int itemY[3][2] = {{747, 766}, {727, 746}, {707, 726}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(MenuItemRect(speed, i).y0, itemY[i][0]);
        EXPECT_EQ(MenuItemRect(speed, i).y1, itemY[i][1]);
    }
    EXPECT_STREQ(MenuBar.menus[speed].items[1].label, "NTSC Video");
    EXPECT_EQ(MenuBar.menus[FindMenu("EDIT")].itemCount, 8);
    // Every item whose subsystem exists runs something.
    for (int m = 0; m < MenuBar.menuCount; m++)
        for (int i = 0; i < MenuBar.menus[m].itemCount; i++)
            EXPECT_NE(MenuBar.menus[m].items[i].command, nullptr) << MenuBar.menus[m].items[i].label;
}

TEST_F(MenuColumn, SpeedMenuShowsNtscCheckedAndFilmConvertsTheEndFrame)
{
    const int speed = FindMenu("SPEED");
    OpenMenu("SPEED");
    EXPECT_EQ(AppMode, ModeMenu);
    EXPECT_EQ(MenuBar.menus[speed].open, 1);
    // The list is in the front buffer only: NTSC sunken, the others raised.
    for (int i = 0; i < 3; i++) {
        const MenuRect r = MenuItemRect(speed, i);
        const Rgb fill = ReadOverlay(FrontBuffer, r.x1 - 20, (r.y0 + r.y1) / 2);
        const int expected = i == 1 ? 230 : 210;
        EXPECT_EQ(fill.r, expected) << MenuBar.menus[speed].items[i].label;
        EXPECT_EQ(MenuBar.menus[speed].items[i].check, i == 1 ? 1 : 0);
    }
    const MenuRect film = MenuItemRect(speed, 0);
    EXPECT_NE(ReadOverlay(BackBuffer, film.x1 - 20, (film.y0 + film.y1) / 2).r, 210)
        << "the back buffer keeps the picture without the list";

    ReleaseOnItem("SPEED", "Film");
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(MenuBar.menus[speed].open, 0);
    EXPECT_EQ(SpeedFilm, 1);
    EXPECT_EQ(SpeedNtsc, 0);
    EXPECT_EQ(SpeedPal, 0);
    EXPECT_EQ(FrameRate, 24.0f);
    EXPECT_EQ(FrameRange.endFrame, 7999);   // trunc(9999 * 24 / 30)

    // Choosing the item that is already checked converts nothing and leaves it checked.
    Choose("SPEED", "Film");
    EXPECT_EQ(SpeedFilm, 1);
    EXPECT_EQ(FrameRange.endFrame, 7999);
}

TEST_F(MenuColumn, TrackingHighlightsTheItemUnderTheMouseInTheFrontBuffer)
{
    const int view = FindMenu("VIEW");
    OpenMenu("VIEW");
    const MenuRect second = MenuItemRect(view, 1);
    MoveTo((second.x0 + second.x1) / 2, (second.y0 + second.y1) / 2);
    EXPECT_EQ(MenuBar.menus[view].hovered, 1);
    EXPECT_EQ(lastHighlighted, 1);
    EXPECT_EQ(ReadOverlay(FrontBuffer, second.x1 - 20, (second.y0 + second.y1) / 2).r, 240) << "lit box";
    // Straight from item 1 to item 3: item 1 is drawn plain again.
    const MenuRect fourth = MenuItemRect(view, 3);
    MoveTo((fourth.x0 + fourth.x1) / 2, (fourth.y0 + fourth.y1) / 2);
    EXPECT_EQ(lastHighlighted, 3);
    EXPECT_EQ(ReadOverlay(FrontBuffer, second.x1 - 20, (second.y0 + second.y1) / 2).r, 210);
    // Off the list: nothing hovered.
    MoveTo(600, 600);
    EXPECT_EQ(MenuBar.menus[view].hovered, -1);
    Left(0);
}

TEST_F(MenuColumn, ReleaseOutsideEveryItemRunsNothing)
{
    QueueDialogAnswer("/nonexistent/never-opened.lwo");
    OpenMenu("GET");
    MoveTo(600, 600);
    Left(0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(QueuedDialogAnswers(), 1) << "no dialog ran";
    EXPECT_EQ(getModelState, 0);
    EXPECT_EQ(openMenu, -1);
    // Released on the title itself: the list stays open, and still nothing ran.
    OpenMenu("GET");
    Left(0);
    EXPECT_EQ(AppMode, ModeMenu);
    EXPECT_EQ(QueuedDialogAnswers(), 1);
    Tap(UsbEsc);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(openMenu, -1);
    EXPECT_EQ(QueuedDialogAnswers(), 1);
    ClearDialogAnswers();
}

// A click on a title opens its list; the list follows the mouse with the
// button up, and the next click picks an item or closes the list.
TEST_F(MenuColumn, AClickOpensTheListAndASecondClickPicksOrCloses)
{
    const int view = FindMenu("VIEW");
    const std::vector<Rgb> closed = ReadOverlayRect(FrontBuffer, 90, 250, 700, 1000);
    OpenMenu("VIEW");
    Left(0);
    EXPECT_EQ(AppMode, ModeMenu);
    EXPECT_FALSE(closed == ReadOverlayRect(FrontBuffer, 90, 250, 700, 1000)) << "the list is shown";
    const MenuRect toggle = MenuItemRect(view, FindItem(view, "toggle solid"));
    MoveTo((toggle.x0 + toggle.x1) / 2, (toggle.y0 + toggle.y1) / 2);
    EXPECT_EQ(MenuBar.menus[view].hovered, 1) << "tracked with the button up";
    const int32_t solid = solidView;
    Left(1);
    Left(0);
    EXPECT_EQ(solidView, 1 - solid);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(openMenu, -1);

    // Opened by a click, closed by a click on the view: nothing runs, and the
    // view takes no drag from it.
    OpenMenu("VIEW");
    Left(0);
    MoveTo(420, 600);
    Left(1);
    EXPECT_NE(AppMode, ModeRotateView);
    Left(0);
    EXPECT_EQ(AppMode, ModeIdle);
    EXPECT_EQ(solidView, 1 - solid);
    EXPECT_TRUE(ReadOverlayRect(FrontBuffer, 90, 250, 700, 1000) ==
                ReadOverlayRect(BackBuffer, 90, 250, 700, 1000)) << "the list is gone from the screen";
}

TEST_F(MenuColumn, ToolRadioGroupKeepsExactlyOneChecked)
{
    EXPECT_EQ(ToolTranslate, 1);
    Choose("TOOL", "Inflate");
    EXPECT_EQ(ToolTranslate + ToolInflate + ToolToNeutral + ToolSharpenSmooth, 1);
    EXPECT_EQ(ToolInflate, 1);
    Choose("TOOL", "Inflate");   // flipped to 0 by the click, set again by the command
    EXPECT_EQ(ToolInflate, 1);
}

TEST_F(MenuColumn, MomentaryItemsShowPressedOnlyWhileTheirCommandRuns)
{
    // The first paint draws the head filled, so the first toggle gives the wireframe.
    Choose("VIEW", "toggle solid");
    EXPECT_EQ(menuSharedState, 0);
    EXPECT_EQ(solidView, 0);
    Choose("VIEW", "toggle solid");
    EXPECT_EQ(solidView, 1);
    EXPECT_EQ(solidPreference, 1);
    Choose("EDIT", "undo");   // nothing to undo yet: says so and releases the state
    EXPECT_EQ(menuSharedState, 0);
    EXPECT_STREQ(statusText, "Nothing to undo");
}

// EXIT then Really ends at once with status 1, and what the program printed
// before reaches a standard output that is a file (fully buffered).
TEST_F(MenuColumn, ExitReallyEndsWithStatusOneKeepingWhatWasPrinted)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the start: it keeps the parent's name.
    setenv("TAVRIN_TEST_STDOUT", (testing::TempDir() + "/tavrin-exit-stdout-" + std::to_string(getpid())).c_str(), 0);
    const std::string printed = getenv("TAVRIN_TEST_STDOUT");
    EXPECT_EXIT(
        {
            if (!freopen(getenv("TAVRIN_TEST_STDOUT"), "w", stdout)) exit(2);
            // A scene read prints its range.
            const std::string scene = std::string(getenv("TAVRIN_TEST_STDOUT")) + "-range";
            FrameRange.startFrame = 5;
            FrameRange.endFrame = 120;
            QueueDialogAnswer(scene.c_str());
            Choose("PUT", "Scene");
            FrameRange.startFrame = 1;
            FrameRange.endFrame = 9999;
            QueueDialogAnswer((scene + ".scene").c_str());
            Choose("GET", "Scene");
            Choose("EXIT", "Really");
            exit(0);
        },
        testing::ExitedWithCode(1), "");
    unsetenv("TAVRIN_TEST_STDOUT");
    std::string text;
    if (FILE* f = fopen(printed.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        fclose(f);
    }
    unlink(printed.c_str());
    unlink((printed + "-range.scene").c_str());
    EXPECT_NE(text.find("start=5\nend=120\n"), std::string::npos) << "printed: " << text;
}

}  // namespace
