// The window benchmarks open the real window once per program and drain the
// events of opening (its first size and paint); prepare then runs once, to
// make the head and whatever picture the benchmark starts from.
#pragma once

#include "window/shell/window.h"

inline bool OpenBenchWindowOnce(void (*prepare)() = nullptr)
{
    static int opened = -1;
    if (opened < 0) {
        opened = OpenWindow(800, 600) ? 1 : 0;
        if (opened) {
            while (PumpOneEvent(false) == PumpHandled) {
            }
            if (prepare) prepare();
        }
    }
    return opened == 1;
}
