// Nothing lost without a question: EXIT and closing the window ask before
// work changed since the last save is dropped, and offer to save the scene.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/anim/phoneme_tracks.h"
#include "core/scene/saved_work.h"
#include "window/draw/question.h"
#include "window/steps/commands.h"
#include "window_harness.h"

namespace {

class Quitting : public WindowTest {
protected:
    // Closes the window as its close box does, the answer already typed.
    static PumpResult CloseWithAnswer(int usbKey)
    {
        // A poll that emptied the queue may leave SDL's end-of-poll mark in
        // it, which would end the loop below before the close is taken.
        Drain();
        PlatformPushCloseRequest();
        if (usbKey) PlatformPushKey(usbKey, 1, 0);
        PumpResult r;
        do
            r = PumpOneEvent(false);
        while (r == PumpHandled);
        return r;
    }
    static bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
    // Chooses a menu item with the answer to its question already typed.
    static void ChooseAnswering(const char* title, const char* label, int usbKey)
    {
        OpenMenu(title);
        const int m = FindMenu(title);
        const MenuRect r = MenuItemRect(m, FindItem(m, label));
        MoveTo((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
        PlatformPushButton(0, 0, mouse.x, mouse.y);
        PlatformPushKey(usbKey, 1, 0);
        Drain();
    }
};

TEST_F(Quitting, ClosingWithNothingChangedAsksNothing)
{
    // No answer is queued: a question would wait for ever.
    EXPECT_EQ(CloseWithAnswer(0), PumpQuit);
}

TEST_F(Quitting, ClosingAfterAChangeAsksAndEachAnswerDoesWhatItSays)
{
    PhonemeTrack[0][12] = 35;
    const std::vector<Rgb> before = ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1);
    // Esc: the program stays, the work and the picture as they were.
    EXPECT_EQ(CloseWithAnswer(UsbEsc), PumpEmpty);
    EXPECT_EQ(PhonemeTrack[0][12], 35);
    EXPECT_TRUE(before == ReadOverlayRect(FrontBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1));
    EXPECT_TRUE(before == ReadOverlayRect(BackBuffer, ViewInsideX0, ViewInsideY0, ViewInsideX1, ViewInsideY1))
        << "the question leaves neither buffer";

    // S: the scene is saved, under a name asked for the first time, then the
    // window closes.
    QueueDialogAnswer((folder + "/take").c_str());
    EXPECT_EQ(CloseWithAnswer(UsbS), PumpQuit);
    EXPECT_TRUE(FileExists(folder + "/take.scene"));
    EXPECT_EQ(UnsavedChanges(), 0);

    // A name already known is saved to again, without a dialog.
    PhonemeTrack[0][13] = 36;
    EXPECT_EQ(CloseWithAnswer(UsbS), PumpQuit);
    EXPECT_EQ(QueuedDialogAnswers(), 0);
    EXPECT_EQ(UnsavedChanges(), 0);

    // Q: closes without saving.
    PhonemeTrack[0][14] = 37;
    EXPECT_EQ(CloseWithAnswer(UsbQ), PumpQuit);
    EXPECT_EQ(UnsavedChanges(), UnsavedKeys);
}

TEST_F(Quitting, TheButtonsAnswerToo)
{
    PhonemeTrack[0][12] = 35;
    // Cancel is the last of three buttons; a press on it and a release
    // elsewhere is no click.
    const QuestionRect save = QuestionButtonRect(0, 3), cancel = QuestionButtonRect(2, 3);
    const Pixel onCancel = ToPixel((cancel.x0 + cancel.x1) / 2, (cancel.y0 + cancel.y1) / 2);
    const Pixel onSave = ToPixel((save.x0 + save.x1) / 2, (save.y0 + save.y1) / 2);
    PlatformPushCloseRequest();
    PlatformPushButton(0, 1, onCancel.x, onCancel.y);
    PlatformPushButton(0, 0, onSave.x, onSave.y);
    PlatformPushButton(0, 1, onCancel.x, onCancel.y);
    PlatformPushButton(0, 0, onCancel.x, onCancel.y);
    PumpResult r;
    do
        r = PumpOneEvent(false);
    while (r == PumpHandled);
    EXPECT_EQ(r, PumpEmpty);
    EXPECT_EQ(QueuedDialogAnswers(), 0);
}

// EXIT then Really ends with status 1 as ever, after the same question; Esc
// keeps the program, Q ends it without saving, S saves first.
TEST_F(Quitting, ExitReallyAsksTheSameQuestion)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            PhonemeTrack[0][12] = 35;
            ChooseAnswering("EXIT", "Really", UsbEsc);
            if (AppMode != ModeIdle || PhonemeTrack[0][12] != 35) exit(3);
            ChooseAnswering("EXIT", "Really", UsbQ);
            exit(0);
        },
        testing::ExitedWithCode(1), "");
    // The child runs this test again from the start, in a folder of its own:
    // the scene goes where both know to look.
    const std::string saved = testing::TempDir() + "/tavrin-exit-" + std::to_string(getpid()) + ".scene";
    EXPECT_EXIT(
        {
            PhonemeTrack[0][12] = 35;
            const std::string name = testing::TempDir() + "/tavrin-exit-" + std::to_string(getppid()) + ".scene";
            QueueDialogAnswer(name.c_str());
            ChooseAnswering("EXIT", "Really", UsbS);
            exit(0);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_TRUE(FileExists(saved)) << "saved before the end";
    unlink(saved.c_str());
}

}  // namespace
