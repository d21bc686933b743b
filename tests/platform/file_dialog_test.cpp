// The desktop's file dialog as the program runs it: zenity or kdialog (here
// stand-in scripts first on PATH) with an argv and no shell, their answer
// mapped to a chosen, cancelled or refused name. No window is needed while
// the desktop dialog answers.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/status.h"
#include "platform/dialog_stand_in.h"
#include "window/draw/file_dialog.h"

namespace {

const FileDialogRequest OpenModel = {"Open Model File", "Lightwave LWO files *.lwo", "*.lwo", "lwo", 1, 0};
const FileDialogRequest SaveScene = {"Save Scene Files", "Tavrin Scene Files *.scene", "*.scene", "scene", 0, 1};

// Without a window, a dialog that falls back to the in-window prompt waits
// for keys forever: end the test with the reason instead of hanging.
void FellBackToThePrompt(int)
{
    const char message[] = "the desktop dialog's answer was not taken: the in-window prompt came up\n";
    if (write(STDERR_FILENO, message, sizeof message - 1)) {}
    _exit(1);
}

class DesktopDialog : public testing::Test {
protected:
    std::string top;      // removed afterwards
    std::string folder;   // where the dialogs start; a space in its name
    void SetUp() override
    {
        char pattern[] = "/tmp/tavrin-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = pattern;
        folder = top + "/my models";
        std::filesystem::create_directories(folder + "/heads");
        std::ofstream(folder + "/heads/ball.lwo") << "FORM";
        unsetenv("TAVRIN_FILE_DIALOG");
        ClearDialogAnswers();
        SetDialogFolder(folder.c_str());
        statusText[0] = 0;
        signal(SIGALRM, FellBackToThePrompt);
        alarm(30);
    }
    void TearDown() override
    {
        alarm(0);
        unsetenv("TAVRIN_FILE_DIALOG");
        SetDialogFolder("");
        std::filesystem::remove_all(top);
    }
    // Runs the dialog; the chosen name, or "" with chosen false.
    static std::string Run(const FileDialogRequest& request, bool* chosen = nullptr)
    {
        char name[500] = "untouched";
        const bool ok = RunFileDialog(request, name, sizeof name);
        if (chosen) *chosen = ok;
        EXPECT_EQ(ok, name[0] != 0) << name;
        return name;
    }
};

TEST_F(DesktopDialog, EachProgramGetsTheRequestAsItsOwnArguments)
{
    DialogStandIn standIn(top);
    const struct {
        const char* kind;
        std::vector<std::string> open, save;
    } cases[] = {
        {"zenity",
         {"zenity", "--file-selection", "--title=Open Model File", "--filename=" + folder + "/",
          "--file-filter=Lightwave LWO files *.lwo | *.lwo", "--file-filter=All files | *"},
         {"zenity", "--file-selection", "--title=Save Scene Files", "--filename=" + folder + "/heads/",
          "--file-filter=Tavrin Scene Files *.scene | *.scene", "--file-filter=All files | *", "--save",
          "--confirm-overwrite"}},
        {"kdialog",
         {"kdialog", "--title", "Open Model File", "--getopenfilename", folder + "/", "*.lwo|Lightwave LWO files *.lwo"},
         {"kdialog", "--title", "Save Scene Files", "--getsavefilename", folder + "/heads/",
          "*.scene|Tavrin Scene Files *.scene"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        setenv("TAVRIN_FILE_DIALOG", c.kind, 1);
        SetDialogFolder(folder.c_str());
        // The chosen file's folder is where the next dialog starts.
        standIn.Answer({{0, folder + "/heads/ball.lwo"}, {0, folder + "/heads/take"}});
        EXPECT_EQ(Run(OpenModel), folder + "/heads/ball.lwo");
        EXPECT_EQ(Run(SaveScene), folder + "/heads/take.scene") << "the program appends the extension";
        const std::vector<DialogRun> runs = standIn.Runs();
        ASSERT_EQ(runs.size(), 2u);
        EXPECT_EQ(runs[0].argv, c.open);
        EXPECT_EQ(runs[1].argv, c.save);
        EXPECT_EQ(runs[0].quiet, "NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory");
    }
}

TEST_F(DesktopDialog, ExitOneCancelsAndAFileToOpenMustExist)
{
    DialogStandIn standIn(top);
    bool chosen = true;
    // Cancelled: nothing chosen, nothing refused, no second dialog.
    standIn.Answer({{1, folder + "/heads/ball.lwo"}});
    EXPECT_EQ(Run(OpenModel, &chosen), "");
    EXPECT_FALSE(chosen);
    EXPECT_STREQ(FileDialogRefusal(), "");
    EXPECT_EQ(standIn.Runs().size(), 1u);

    // A name that does not exist (once given its extension) is said and
    // asked for again, as a dialog that checks would.
    standIn.Answer({{0, folder + "/missing"}, {0, folder + "/heads/ball"}});
    EXPECT_EQ(Run(OpenModel), folder + "/heads/ball.lwo");
    EXPECT_EQ(standIn.Runs().size(), 2u);
    EXPECT_EQ(std::string(statusText), "Can't open " + folder + "/missing.lwo: No such file or directory");

    // Asked again and then cancelled.
    standIn.Answer({{0, folder + "/missing.lwo"}, {1, ""}});
    EXPECT_EQ(Run(OpenModel, &chosen), "");
    EXPECT_FALSE(chosen);
    EXPECT_EQ(standIn.Runs().size(), 2u);

    // A name to save under need not exist.
    standIn.Answer({{0, folder + "/new.scene"}});
    EXPECT_EQ(Run(SaveScene), folder + "/new.scene");
    EXPECT_EQ(standIn.Runs().size(), 1u);
}

TEST_F(DesktopDialog, EnvironmentPicksTheDialogElseTheFirstInstalled)
{
    DialogStandIn both(top + "/both"), kdialogOnly(top + "/kdialog", {"kdialog"}), none(top + "/none", {});
    const struct {
        const char* forced;   // TAVRIN_FILE_DIALOG, nullptr: unset
        const char* installed;
        const char* kind;
    } cases[] = {
        {nullptr, "both", "zenity"},       {nullptr, "kdialog", "kdialog"}, {nullptr, "none", "prompt"},
        {"kdialog", "both", "kdialog"},    {"prompt", "both", "prompt"},    {"zenity", "none", "zenity"},
        {"bogus", "kdialog", "kdialog"},   {"", "both", "zenity"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.forced ? c.forced : "(unset)") + " with " + c.installed);
        if (c.forced)
            setenv("TAVRIN_FILE_DIALOG", c.forced, 1);
        else
            unsetenv("TAVRIN_FILE_DIALOG");
        setenv("PATH", (top + "/" + c.installed + "/bin").c_str(), 1);
        EXPECT_STREQ(FileDialogKind(), c.kind);
    }
}

}  // namespace
