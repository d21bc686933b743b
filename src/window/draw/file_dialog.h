// File dialogs: the desktop's own dialog when one is installed (zenity, else
// kdialog, each run with an argv, never through a shell), otherwise a prompt
// drawn in the window (type a path, Enter accepts, Esc cancels).
//
// Whichever runs, the program itself appends the default extension to a name
// that has none and checks that a file to open exists. While an outside
// dialog is up, the window keeps its picture on every expose.
#pragma once

#include <cstddef>
#include <string>

#include "window/platform/desktop_dialog.h"

// Runs the dialog. Returns true with the chosen path in name; false with name
// empty when nothing was chosen (cancelled, or a file to open that does not
// exist).
bool RunFileDialog(const FileDialogRequest& request, char* name, size_t size);

// Why the last RunFileDialog chose nothing although a name was given ("Can't
// open NAME: No such file or directory"); empty after a cancel or a choice.
// The commands show it again once their redraw is done.
const char* FileDialogRefusal();

// The folder the next dialog starts in (the folder of the last chosen file,
// at first the working folder). The demo start points it at the demo files.
void SetDialogFolder(const char* folder);

// The in-window prompt for a line of text, which starts as *text; Enter
// accepts (*text is then what was typed, maybe nothing), Esc cancels (false,
// *text unchanged).
bool PromptForText(const char* title, const char* hint, std::string* text);

// Tests hand the dialog layer its answers instead of running a dialog: while
// answers are queued, RunFileDialog takes the oldest one as what the user
// chose ("" = cancelled), and PromptForText as what was typed ("\x1b" = Esc).
void QueueDialogAnswer(const char* path);
void ClearDialogAnswers();
int QueuedDialogAnswers();

// Pure helpers, exposed for the tests.
// Appends "." and ext when the file's own name has no extension.
void AppendDefaultExtension(char* name, size_t size, const char* ext);
