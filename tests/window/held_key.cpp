#include "window/held_key.h"

#ifdef TAVRIN_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

bool SetRealKey(const char* keysymName, bool down)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // Without a window manager the keyboard follows the pointer: put it over
    // the program's window (at the top left of the screen).
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 300, 300);
    const unsigned code = XKeysymToKeycode(d, XStringToKeysym(keysymName));
    XTestFakeKeyEvent(d, code, down ? True : False, 0);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}
#else
bool SetRealKey(const char*, bool) { return false; }
#endif
