// Opens the real window in the test process and drives it through the same
// path as the message loop: events are pushed into the window system's queue
// and taken out by PumpOneEvent, which runs the loop's steps and dispatches.
// Pixels are read back from either screen buffer.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "draw/buffers.h"
#include "draw/primitives.h"
#include "base/status.h"
#include "platform/platform.h"
#include "shell/input.h"
#include "shell/window.h"

// USB usage ids (SDL scancodes) of the keys the tests press.
enum {
    UsbA = 4,
    UsbD = 7,
    UsbM = 16,
    UsbS = 22,
    UsbT = 23,
    UsbEsc = 41,
    UsbBackspace = 42,
    UsbSpace = 44,
    UsbRight = 79,
    UsbLeft = 80,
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

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        statusQuiet = 1;
        // Several tests may share one process when the binary is run by hand.
        memset(InputTable, 0, sizeof InputTable);
        AppMode = ModeIdle;
        statusText[0] = 0;
        ASSERT_TRUE(OpenWindow()) << "no window: is DISPLAY set (xvfb-run) and SDL_VIDEODRIVER=x11?";
        Drain();   // the first size and paint
    }

    void TearDown() override { CloseWindow(); }

    // Runs every queued event (and the paint that follows an empty queue).
    static void Drain()
    {
        while (PumpOneEvent(false) == PumpHandled) {
        }
    }

    static void MouseTo(int x, int y)
    {
        PlatformPushMouseMove(x, y);
        Drain();
    }
    static void Button(int right, int down)
    {
        PlatformPushButton(right, down, 0, 0);
        Drain();
    }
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
    // How many pixels of the overlay rectangle have exactly colour c.
    static int CountColour(Buffer buffer, int X0, int Y0, int X1, int Y1, Rgb c)
    {
        int x0 = OverlayToPixelX(X0), y0 = OverlayToPixelY(Y0);
        int x1 = OverlayToPixelX(X1), y1 = OverlayToPixelY(Y1);
        int n = 0;
        for (const Rgb& p : ReadBlock(buffer, x0, y0, x1 - x0, y1 - y0))
            n += p == c;
        return n;
    }
};
