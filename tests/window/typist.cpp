#include "window/typist.h"

#ifdef TAVRIN_HAVE_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "window/draw/boxes.h"
#include "window/platform/platform.h"

namespace {

int32_t BoxState(int box) { return std::atomic_ref<int32_t>(ButtonPanel.records[box].state).load(); }

std::string BoxLabel(int box)
{
    char copy[5];
    for (int i = 0; i < 4; i++) copy[i] = std::atomic_ref<char>(ButtonPanel.records[box].label[i]).load();
    copy[4] = 0;
    return copy;
}

void WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); i++) usleep(1000);
}

}  // namespace

struct Typist::Thread {
    std::thread thread;
};

Typist::Typist(int box, std::vector<std::pair<std::string, std::string>> keys) : thread_(new Thread)
{
    thread_->thread = std::thread([box, keys] {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        // Without a window manager the keyboard follows the pointer: put it
        // over the program's window (at the top left of the screen).
        XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, 300, 300);
        XFlush(d);
        WaitFor([&] { return BoxState(box) == 1; });
        for (const auto& [name, label] : keys) {
            const unsigned code = XKeysymToKeycode(d, XStringToKeysym(name.c_str()));
            XTestFakeKeyEvent(d, code, True, 0);
            XFlush(d);
            if (!label.empty()) WaitFor([&] { return BoxLabel(box) == label; });
            else WaitFor([&] { return BoxState(box) == 0; });
            // Key events reach the program in the order the server takes
            // them, so the next key may go down at once.
            XTestFakeKeyEvent(d, code, False, 0);
            XSync(d, False);
        }
        XCloseDisplay(d);
    });
}

Typist::~Typist()
{
    if (thread_->thread.joinable()) thread_->thread.join();
}

void Typist::Join()
{
    if (thread_->thread.joinable()) thread_->thread.join();
}
#else
struct Typist::Thread {};
Typist::Typist(int, std::vector<std::pair<std::string, std::string>>) {}
Typist::~Typist() {}
void Typist::Join() {}
#endif
