/*
 * Draws a question box with up to four buttons straight into the front buffer, then runs its own
 * event loop until a key, a click or a quit decides it. ButtonAt gives the same button spans to
 * drawing, to hit testing and to QuestionButtonRect. AskInWindow redraws through DrawQuestion only
 * when the hovered button changes or the window is exposed. Resize and quit events seen while
 * waiting are held and pushed again after the box is gone, so the main loop still receives them.
 */
#include "window/draw/question.h"

#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/platform/platform.h"

// Box and button bounds are in OverlayUnits; both Enter codes answer the first button.
enum {
    BoxX0 = 105, BoxX1 = 742, BoxY0 = 790, BoxY1 = 947,
    ButtonY0 = 800, ButtonY1 = 832, ButtonGap = 8,
    KeyEnter = 0x1C, KeyPadEnter = 0x11C, KeyEscape = 0x01,
    MaxChoices = 4,
};

struct ButtonBox {
    int x0, x1;
};

static ButtonBox ButtonAt(int i, int count)
{
    // The box width, less a gap at each side and between buttons, is shared evenly; with 2 buttons
    // the width is (637 - 16 - 8) / 2 = 306, giving 113..419 and 427..733.
    const int width = (BoxX1 - BoxX0 - 2 * ButtonGap - (count - 1) * ButtonGap) / count;
    const int x0 = BoxX0 + ButtonGap + i * (width + ButtonGap);
    return {x0, x0 + width};
}

QuestionRect QuestionButtonRect(int i, int count)
{
    const ButtonBox b = ButtonAt(i, count);
    return {b.x0, ButtonY0, b.x1, ButtonY1};
}

static void DrawQuestion(const char* question, const char* detail, const QuestionChoice* choices, int count,
                         int hovered)
{
    // Drawing goes to the front buffer, so the box shows at once and the back buffer keeps the
    // picture under it.
    DrawToFront();
    ResetOverlay();
    DrawRaisedBox(Vec3f{BoxX0, BoxY0, 0}, Vec3f{BoxX1, BoxY1, 0});
    SetColour(30, 90, 155);
    SetTextPosition(BoxX0 + 10, BoxY1 - 30);
    DrawText(question);
    SetColour(50, 50, 55);
    SetTextPosition(BoxX0 + 10, BoxY1 - 62);
    DrawText(detail);
    for (int i = 0; i < count; i++) {
        const ButtonBox b = ButtonAt(i, count);
        if (i == hovered)
            DrawRaisedLitBox(Vec3f{(float)b.x0, ButtonY0, 0}, Vec3f{(float)b.x1, ButtonY1, 0});
        else
            DrawRaisedBox(Vec3f{(float)b.x0, ButtonY0, 0}, Vec3f{(float)b.x1, ButtonY1, 0});
        SetColour(50, 50, 52);
        SetTextPosition(b.x0 + 8, ButtonY0 + 9);
        DrawText(choices[i].label);
    }
    DrawToBack();
    PlatformPresent();
}

// The button under a window pixel, mapped as the input table maps the mouse.
static int ButtonUnder(int px, int py, int count)
{
    // Window y grows downward, so it is flipped before scaling; the tests are strict, so a pixel
    // on a button's edge hits nothing.
    const int x = (int)((1304.0 / ClientWidth) * px);
    const int y = (int)((1020.0 / ClientHeight) * (ClientHeight - py));
    if (y <= ButtonY0 || y >= ButtonY1) return -1;
    for (int i = 0; i < count; i++) {
        const ButtonBox b = ButtonAt(i, count);
        if (x > b.x0 && x < b.x1) return i;
    }
    return -1;
}

int AskInWindow(const char* question, const char* detail, const QuestionChoice* choices, int count)
{
    // More than four choices are cut to the first four.
    if (count > MaxChoices) count = MaxChoices;
    int hovered = -1, pressed = -1, answer = -1;
    bool done = false, quitRequested = false;
    int resizedWidth = 0, resizedHeight = 0;
    DrawQuestion(question, detail, choices, count, hovered);
    while (!done) {
        PlatformEvent e;
        PlatformWaitEvent(&e);
        bool changed = false;
        switch (e.kind) {
        case EventKeyDown:
            // Enter picks the first button; the choice keys are checked only when Enter or Esc has
            // not already decided.
            if (e.code == KeyEnter || e.code == KeyPadEnter) {
                answer = 0;
                done = true;
            } else if (e.code == KeyEscape) {
                done = true;
            }
            for (int i = 0; i < count && !done; i++)
                if (e.code == choices[i].key) {
                    answer = i;
                    done = true;
                }
            break;
        case EventMouseMove: {
            const int under = ButtonUnder(e.x, e.y, count);
            // The box is redrawn only when the hover moves to another button or off all of them.
            changed = under != hovered;
            hovered = under;
            break;
        }
        case EventLeftDown:
            pressed = ButtonUnder(e.x, e.y, count);
            break;
        case EventLeftUp: {
            // A button is pressed and let go over itself, as a button is clicked.
            const int under = ButtonUnder(e.x, e.y, count);
            if (under >= 0 && under == pressed) {
                answer = under;
                done = true;
            }
            // Any release clears the press, so a press dragged off a button and back needs a new
            // press.
            pressed = -1;
            break;
        }
        case EventExpose:
            changed = true;
            break;
        case EventResize:
            // Only the last size is kept, and it is passed on after the box is gone.
            resizedWidth = e.x;
            resizedHeight = e.y;
            break;
        case EventQuit:
            // Quit ends the wait with no answer, and is pushed again once the picture is restored.
            quitRequested = true;
            done = true;
            break;
        default:
            break;
        }
        // There is no redraw after the decision, since the box is about to be removed.
        if (changed && !done)
            DrawQuestion(question, detail, choices, count, hovered);
    }
    // The back buffer holds the picture without the box: both buffers get it.
    SwapFrame();
    PlatformCopyFrontToBack(0, 0, ClientWidth, ClientHeight);
    if (resizedWidth > 0 && resizedHeight > 0)
        PlatformPushResize(resizedWidth, resizedHeight);
    if (quitRequested)
        PlatformPushQuit();
    return answer;
}
