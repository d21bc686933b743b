// Types on the X server's real keyboard from another thread, for the digit
// entry of the number boxes, which owns the program's thread while it reads
// the keys. Needs the XTest extension (TAVRIN_HAVE_XTEST).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

class Typist {
public:
    // keys: the X key names ("5", "Return", "Escape") to press on the number
    // box of record `box`, once it shows pressed. A key with a label is let
    // go once the box's label shows that text; one without, once the entry
    // has ended (the box shows released again).
    Typist(int box, std::vector<std::pair<std::string, std::string>> keys);
    ~Typist();
    // Waits for the typing to end.
    void Join();

private:
    struct Thread;
    std::unique_ptr<Thread> thread_;
};
