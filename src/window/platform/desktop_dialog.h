// The desktop's file dialogs (zenity, else kdialog), each run as a process
// with an argv, never through a shell. The program's own prompt, and the
// rules every dialog's answer goes through, are in draw/file_dialog.h.
#pragma once

#include <string>

struct FileDialogRequest {
    const char* title;              // "Open Model File"
    const char* filterText;         // "Lightwave LWO files *.lwo"
    const char* filterPattern;      // "*.lwo"
    const char* defaultExtension;   // "lwo", without the dot
    int mustExist;                  // 1: the chosen file must exist
    int save;                       // 1: a name to save under (the desktop dialog asks before replacing)
};

// The dialog to use: "zenity", "kdialog" or "prompt". The environment variable
// TAVRIN_FILE_DIALOG picks one; otherwise the first that is installed.
const char* FileDialogKind();

// Runs the desktop dialog kind ("zenity" or "kdialog") starting in
// startFolder. Returns 1 with the chosen path, 0 when cancelled, -1 when the
// dialog could not run. The window keeps its picture meanwhile; a resize or a
// close request made meanwhile is queued again for the window afterwards.
int RunDesktopDialog(const char* kind, const FileDialogRequest& request, const char* startFolder, std::string* chosen);
