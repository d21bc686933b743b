// Asks the X server whether a program started as its own process shows its
// window yet, so a test can wait for that state instead of for a time.
// (Declared in window_harness.h, which cannot be included beside Xlib's
// macros: KeyCode, None, Bool ...)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <sys/types.h>

#include <cstring>

#include "core/base/version.h"

// A window may go away between listing it and asking about it; Xlib's
// default handler would end the test process for that.
static int IgnoreXError(Display*, XErrorEvent*) { return 0; }

static bool IsProgramWindow(Display* display, Window w, Atom pidAtom, pid_t pid)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool ours = false;
    if (XGetWindowProperty(display, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        ours = type == XA_CARDINAL && format == 32 && count == 1 && (pid_t) * (unsigned long*)data == pid;
        XFree(data);
    }
    if (!ours) return false;
    XWindowAttributes attributes;
    char* name = nullptr;
    const bool shown = XGetWindowAttributes(display, w, &attributes) && attributes.map_state == IsViewable &&
                       XFetchName(display, w, &name) && name && !strcmp(name, TavrinTitle);
    if (name) XFree(name);
    return shown;
}

static bool FindProgramWindow(Display* display, Window w, Atom pidAtom, pid_t pid, Window* found)
{
    if (IsProgramWindow(display, w, pidAtom, pid)) {
        *found = w;
        return true;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, w, &root, &parent, &children, &count)) return false;
    bool any = false;
    for (unsigned int i = 0; i < count && !any; i++) any = FindProgramWindow(display, children[i], pidAtom, pid, found);
    if (children) XFree(children);
    return any;
}

bool ProgramWindowShown(pid_t pid, int* width, int* height)
{
    XSetErrorHandler(IgnoreXError);
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window window = 0;
    const bool found = FindProgramWindow(display, DefaultRootWindow(display), pidAtom, pid, &window);
    XWindowAttributes attributes;
    if (found && width && height && XGetWindowAttributes(display, window, &attributes)) {
        *width = attributes.width;
        *height = attributes.height;
    }
    XCloseDisplay(display);
    return found;
}
