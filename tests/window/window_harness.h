// Opens the real window in the test process and drives it as a person would:
// mouse moves, clicks and keys are pushed into the window system's queue and
// taken out by PumpOneEvent, which runs the loop's steps and dispatches; menus
// are chosen by their labels; pixels are read back from either screen buffer.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <stdlib.h>
#include <sys/types.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "window/draw/buffers.h"
#include "window/draw/menu.h"
#include "window/draw/primitives.h"
#include "core/base/status.h"
#include "window/draw/file_dialog.h"
#include "window/platform/platform.h"
#include "core/base/modes.h"
#include "window/shell/input.h"
#include "window/shell/window.h"

// USB usage ids (SDL scancodes) of the keys the tests press.
enum {
    UsbA = 4,
    UsbD = 7,
    UsbF = 9,
    UsbM = 16,
    UsbO = 18,
    UsbQ = 20,
    UsbS = 22,
    UsbT = 23,
    UsbX = 27,
    Usb1 = 30,
    Usb3 = 32,
    UsbEnter = 40,
    UsbEsc = 41,
    UsbBackspace = 42,
    UsbSpace = 44,
    UsbSlash = 56,
    UsbF1 = 58,
    UsbRight = 79,
    UsbLeft = 80,
    UsbLeftCtrl = 224,
    UsbLeftShift = 225,
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

enum Buffer { FrontBuffer, BackBuffer };

// The 3D view's inside, in overlay units, and its clear colour.
enum { ViewInsideX0 = 100, ViewInsideX1 = 747, ViewInsideY0 = 256, ViewInsideY1 = 952 };
const Rgb ViewClear = {100, 100, 102};

// True once the program running as process pid shows its window (mapped,
// with the program's title) on the display; its size then, when asked.
bool ProgramWindowShown(pid_t pid, int* width = nullptr, int* height = nullptr);

class WindowTest : public ::testing::Test {
protected:
    // A fresh folder for the files of one test; the cache folder points there
    // too (template file, demo files), so no test touches the user's files.
    std::string folder;

    void SetUp() override
    {
        char pattern[] = "/tmp/tavrin-window-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        KeepMesaCacheInPlace();
        setenv("XDG_CACHE_HOME", folder.c_str(), 1);
        // The tests share one process: the window's start-up puts every
        // part's state back to its start values, the dialogs' answers are
        // the tests' own.
        ClearDialogAnswers();
        mouse = {0, 0};
        ASSERT_TRUE(OpenWindow(800, 600)) << "no window: is DISPLAY set (xvfb-run) and SDL_VIDEODRIVER=x11?";
        Drain();   // the first size and paint
    }

    void TearDown() override
    {
        CloseWindow();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Mesa keeps its shader cache under XDG_CACHE_HOME as well, written by a
    // thread of its own that may outlive the test's folder: leave it where it
    // was before the first test moved the cache folder.
    static void KeepMesaCacheInPlace()
    {
        if (getenv("MESA_SHADER_CACHE_DIR")) return;
        const char* cache = getenv("XDG_CACHE_HOME");
        const char* home = getenv("HOME");
        if (cache && cache[0] == '/')
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cache) + "/mesa_shader_cache").c_str(), 1);
        else if (home && home[0] == '/')
            setenv("MESA_SHADER_CACHE_DIR", (std::string(home) + "/.cache/mesa_shader_cache").c_str(), 1);
    }

    // Runs every queued event (and the paint that follows an empty queue).
    static void Drain()
    {
        while (PumpOneEvent(false) == PumpHandled) {
        }
    }

    // ---- Mouse and keys

    struct Pixel {
        int x, y;
    };
    inline static Pixel mouse = {0, 0};   // window pixel of the last move

    static void MoveToPixel(int px, int py)
    {
        mouse = {px, py};
        PlatformPushMouseMove(px, py);
        Drain();
    }
    // A window pixel whose overlay position (as the mouse mapping computes
    // it) is (X, Y) or just inside it.
    static Pixel ToPixel(int X, int Y)
    {
        int px = (int)std::ceil(X * ClientWidth / 1304.0);
        while ((int)((1304.0 / ClientWidth) * px) < X) px++;
        int py = ClientHeight - (int)std::ceil(Y * ClientHeight / 1020.0);
        while (py > 0 && (int)((1020.0 / ClientHeight) * (ClientHeight - py)) < Y) py--;
        return {px, py};
    }
    static void MoveTo(int X, int Y)
    {
        const Pixel p = ToPixel(X, Y);
        MoveToPixel(p.x, p.y);
    }
    static void Button(int right, int down)
    {
        PlatformPushButton(right, down, mouse.x, mouse.y);
        Drain();
    }
    static void Left(int down) { Button(0, down); }
    static void Key(int usb, int down, int repeat = 0)
    {
        PlatformPushKey(usb, down, repeat);
        Drain();
    }
    static void Tap(int usb)
    {
        Key(usb, 1);
        Key(usb, 0);
    }

    // ---- The menu column, by labels

    static int FindMenu(const char* title)
    {
        for (int i = 0; i < MenuBar.menuCount; i++)
            if (!strcmp(MenuBar.menus[i].title, title)) return i;
        return -1;
    }
    static int FindItem(int menu, const char* label)
    {
        for (int i = 0; i < MenuBar.menus[menu].itemCount; i++)
            if (!strcmp(MenuBar.menus[menu].items[i].label, label)) return i;
        return -1;
    }
    // Presses on the menu's title; the list stays open while the button is held.
    static void OpenMenu(const char* title)
    {
        const int m = FindMenu(title);
        ASSERT_GE(m, 0) << title;
        const MenuRect r = MenuTitleRect(m);
        MoveTo((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        Left(1);
    }
    static void ReleaseOnItem(const char* title, const char* label)
    {
        const int m = FindMenu(title);
        ASSERT_GE(m, 0) << title;
        const int i = FindItem(m, label);
        ASSERT_GE(i, 0) << label;
        const MenuRect r = MenuItemRect(m, i);
        MoveTo((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        Left(0);
    }
    static void Choose(const char* title, const char* label)
    {
        OpenMenu(title);
        ReleaseOnItem(title, label);
    }
    // GET "Model" with the dialog answered by path.
    static void GetModel(const std::string& path)
    {
        QueueDialogAnswer(path.c_str());
        Choose("GET", "Model");
    }

    // ---- Pixels

    // Reads a w x h block at pixel (x, y) of a buffer, RGB rows bottom to top.
    static std::vector<Rgb> ReadBlock(Buffer buffer, int x, int y, int w, int h)
    {
        std::vector<unsigned char> bytes((size_t)w * h * 3);
        if (buffer == FrontBuffer)
            DrawToFront();
        else
            DrawToBack();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, w, h, GL_RGB, GL_UNSIGNED_BYTE, bytes.data());
        DrawToBack();
        std::vector<Rgb> out((size_t)w * h);
        for (size_t i = 0; i < out.size(); i++)
            out[i] = {bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
        return out;
    }
    static Rgb ReadPixel(Buffer buffer, int x, int y) { return ReadBlock(buffer, x, y, 1, 1)[0]; }
    // The pixel under an overlay position.
    static Rgb ReadOverlay(Buffer buffer, int X, int Y)
    {
        return ReadPixel(buffer, OverlayToPixelX(X), OverlayToPixelY(Y));
    }
    // The pixels of an overlay rectangle, rows bottom to top.
    static std::vector<Rgb> ReadOverlayRect(Buffer buffer, int X0, int Y0, int X1, int Y1)
    {
        const int x0 = OverlayToPixelX(X0), y0 = OverlayToPixelY(Y0);
        return ReadBlock(buffer, x0, y0, OverlayToPixelX(X1) - x0, OverlayToPixelY(Y1) - y0);
    }
    // How many pixels of the overlay rectangle have exactly colour c.
    static int CountColour(Buffer buffer, int X0, int Y0, int X1, int Y1, Rgb c)
    {
        int n = 0;
        for (const Rgb& p : ReadOverlayRect(buffer, X0, Y0, X1, Y1))
            n += p == c;
        return n;
    }
    // How many pixels inside the 3D view have exactly colour c.
    static int CountViewColour(Rgb c, Buffer buffer = FrontBuffer)
    {
        return CountColour(buffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1, c);
    }
    // How many pixels inside the 3D view are not its clear colour.
    static int DrawnViewPixels(Buffer buffer = FrontBuffer)
    {
        return (int)ReadOverlayRect(buffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1).size() -
               CountViewColour(ViewClear, buffer);
    }
};
