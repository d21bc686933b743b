// Drives the real window as a person would: mouse moves and clicks pushed as
// window-system events and run through the program's own loop, menus chosen
// by their labels, pixels read back from the screen buffers.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "draw/buffers.h"
#include "draw/menu.h"
#include "base/status.h"
#include "draw/file_dialog.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/window.h"

namespace driver {

// A fresh folder for the files of one test; the template file goes there too
// (it lives in the cache folder), so no test touches the user's own files.
inline std::string MakeTempFolder()
{
    char pattern[] = "/tmp/tavrin-window-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made ? made : "/tmp";
}

inline void Pump()
{
    while (PumpOneEvent(false) != PumpEmpty) {}
}

// Opens the window with its first paint done; files of the test in folder.
inline bool Open(const std::string& cacheFolder)
{
    setenv("XDG_CACHE_HOME", cacheFolder.c_str(), 1);
    statusQuiet = 1;
    ClearDialogAnswers();
    if (!OpenWindow())
        return false;
    Pump();
    return true;
}

struct Pixel { int x, y; };

// A window pixel whose overlay position (as the mouse mapping computes it) is
// (X, Y) or just inside it.
inline Pixel ToPixel(int X, int Y)
{
    int px = (int)std::ceil(X * ClientWidth / 1304.0);
    while ((int)((1304.0 / ClientWidth) * px) < X) px++;
    int py = ClientHeight - (int)std::ceil(Y * ClientHeight / 1020.0);
    while (py > 0 && (int)((1020.0 / ClientHeight) * (ClientHeight - py)) < Y) py--;
    return {px, py};
}

inline Pixel mouse = {0, 0};

inline void MoveTo(int X, int Y)
{
    mouse = ToPixel(X, Y);
    PlatformPushMouseMove(mouse.x, mouse.y);
    Pump();
}

inline void MoveToPixel(int px, int py)
{
    mouse = {px, py};
    PlatformPushMouseMove(px, py);
    Pump();
}

inline void Left(int down)
{
    PlatformPushButton(0, down, mouse.x, mouse.y);
    Pump();
}

inline int FindMenu(const char* title)
{
    for (int i = 0; i < MenuBar.menuCount; i++)
        if (!strcmp(MenuBar.menus[i].title, title)) return i;
    return -1;
}

inline int FindItem(int menu, const char* label)
{
    for (int i = 0; i < MenuBar.menus[menu].itemCount; i++)
        if (!strcmp(MenuBar.menus[menu].items[i].label, label)) return i;
    return -1;
}

// Presses on the menu's title; the list stays open while the button is held.
inline void OpenMenu(const char* title)
{
    const int m = FindMenu(title);
    ASSERT_GE(m, 0) << title;
    const MenuRect r = MenuTitleRect(m);
    MoveTo((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    Left(1);
}

inline void ReleaseOnItem(const char* title, const char* label)
{
    const int m = FindMenu(title);
    const int i = FindItem(m, label);
    ASSERT_GE(i, 0) << label;
    const MenuRect r = MenuItemRect(m, i);
    MoveTo((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    Left(0);
}

inline void Choose(const char* title, const char* label)
{
    OpenMenu(title);
    ReleaseOnItem(title, label);
}

// Colour of the pixel at overlay (X, Y) in the front (shown) or back buffer.
struct Rgb { int r, g, b; };
inline Rgb ReadOverlayPixel(int X, int Y, bool front = true)
{
    const int px = (int)(X / (1296.0 / ClientWidth));
    const int py = (int)(Y / (1020.0 / ClientHeight));
    unsigned char rgb[3] = {0, 0, 0};
    if (front) DrawToFront();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    DrawToBack();
    return {rgb[0], rgb[1], rgb[2]};
}

// Number of pixels of the 3D view (overlay 97..750 x 253..955) that are not
// the view's clear colour (100, 100, 102).
inline int DrawnViewPixels(bool front = true)
{
    const int x0 = (int)(100 / (1296.0 / ClientWidth)), x1 = (int)(747 / (1296.0 / ClientWidth));
    const int y0 = (int)(256 / (1020.0 / ClientHeight)), y1 = (int)(952 / (1020.0 / ClientHeight));
    std::string rgb((size_t)(x1 - x0) * (y1 - y0) * 3, '\0');
    if (front) DrawToFront();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    DrawToBack();
    int drawn = 0;
    for (size_t i = 0; i < rgb.size(); i += 3)
        if ((unsigned char)rgb[i] != 100 || (unsigned char)rgb[i + 1] != 100 || (unsigned char)rgb[i + 2] != 102)
            drawn++;
    return drawn;
}

inline bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

}  // namespace driver
