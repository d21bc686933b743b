// A question drawn over the top of the 3D view with a row of buttons, asked
// while the program waits for the answer: a click on a button or its key
// picks it, Enter the first, Esc none. Used before work would be lost.
#pragma once

struct QuestionChoice {
    const char* label;   // "Save scene (S)"
    int key;             // set-1 code of the key that picks it
};

// Returns the index of the chosen button, or -1 when the question was let go
// (Esc, or the program is asked to end meanwhile, which is then passed on).
// The window's picture is whole again afterwards, in both buffers.
int AskInWindow(const char* question, const char* detail, const QuestionChoice* choices, int count);

// The i-th of count buttons, OverlayUnits (lower left, upper right).
struct QuestionRect { int x0, y0, x1, y1; };
QuestionRect QuestionButtonRect(int i, int count);
