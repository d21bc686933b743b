// Every file dialog's answer goes through here: the answers queued by tests,
// the desktop's dialog, or the prompt drawn in the window; then the default
// extension and the must-exist rule, which no dialog enforces for us.
#include "window/draw/file_dialog.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/base/status.h"
#include "window/draw/boxes.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/platform/platform.h"

static std::deque<std::string> queuedAnswers;
static char refusal[600];

const char* FileDialogRefusal() { return refusal; }

static void Refuse(const std::string& text, const char* name)
{
    snprintf(refusal, sizeof refusal, "%s", StatusTextNaming(text.c_str(), name).c_str());
    ShowStatusNow("%s", refusal);
}
static std::string dialogFolder;

void QueueDialogAnswer(const char* path) { queuedAnswers.push_back(path ? path : ""); }
void ClearDialogAnswers() { queuedAnswers.clear(); }
int QueuedDialogAnswers() { return (int)queuedAnswers.size(); }

void SetDialogFolder(const char* folder) { dialogFolder = folder ? folder : ""; }

static std::string StartFolder()
{
    if (!dialogFolder.empty())
        return dialogFolder;
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd))
        return cwd;
    return ".";
}

void AppendDefaultExtension(char* name, size_t size, const char* ext)
{
    if (!ext || !*ext || !*name)
        return;
    const char* base = strrchr(name, '/');
    base = base ? base + 1 : name;
    // A name ending in "/" is a folder, not a file to give an extension.
    if (!*base || strchr(base, '.'))
        return;
    const size_t len = strlen(name);
    snprintf(name + len, size - len, ".%s", ext);
}

// Why name cannot be opened as a file: the system's reason when it is not
// there, or what it is instead. Empty for a regular file.
static std::string WhyNotAFile(const char* name)
{
    struct stat st;
    if (stat(name, &st) != 0) return strerror(errno);
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "it is a folder";
    if (S_ISFIFO(st.st_mode)) return "it is a named pipe, not a file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a file";
    if (S_ISSOCK(st.st_mode)) return "it is a socket, not a file";
    return "it is not a regular file";
}

static std::string CantOpen(const char* name, const std::string& why)
{
    return std::string("Can't open ") + name + ": " + why;
}

static void RememberFolder(const char* name)
{
    const char* slash = strrchr(name, '/');
    if (slash)
        dialogFolder.assign(name, slash - name + 1);
}

// ---------------------------------------------------------------------------
// The prompt drawn in the window, over the top of the 3D view. It goes into
// the front buffer only; the back buffer keeps the picture without it.

enum { PromptX0 = 105, PromptX1 = 742, PromptY0 = 820, PromptY1 = 947, PromptMargin = 12 };

// The width in pixels that a line inside the prompt's box may take.
static int PromptLineWidth()
{
    return OverlayToPixelX(PromptX1 - PromptMargin) - OverlayToPixelX(PromptX0 + PromptMargin);
}

static void DrawPrompt(const FileDialogRequest& request, const std::string& text, const std::string& note,
                       const char* textHint)
{
    DrawToFront();
    ResetOverlay();
    DrawRaisedBox(Vec3f{PromptX0, PromptY0, 0}, Vec3f{PromptX1, PromptY1, 0});
    DrawSunkenLitBox(Vec3f{PromptX0 + 8, PromptY0 + 50, 0}, Vec3f{PromptX1 - 8, PromptY0 + 80, 0});
    SetColour(30, 90, 155);
    SetTextPosition(PromptX0 + 10, PromptY1 - 27);
    DrawText(TextStartThatFits(request.title, PromptLineWidth()).c_str());
    // The keys go at the right of the title's line when there is room. A
    // line of text says its own keys, and has no names to complete.
    static const char keys[] = "Tab completes, Enter accepts, Esc cancels";
    const int keysWidth = TextWidth(keys), titleWidth = TextWidth(request.title);
    const bool keysOnTitleLine = !textHint && titleWidth + keysWidth + TextWidth("    ") <= PromptLineWidth();
    if (keysOnTitleLine) {
        SetColour(90, 90, 96);
        SetTextPosition(PromptX1 - PromptMargin - (keysWidth * OverlayWidth + ClientWidth - 1) / ClientWidth,
                        PromptY1 - 27);
        DrawText(keys);
    }
    SetColour(50, 50, 55);
    // Long paths show their end, where the file name is typed.
    SetTextPosition(PromptX0 + PromptMargin, PromptY0 + 60);
    DrawText(TextEndThatFits(text + "_", PromptLineWidth()).c_str());
    const std::string hint = !note.empty()     ? note
                             : textHint        ? std::string(textHint)
                             : keysOnTitleLine ? std::string(request.filterText)
                                               : std::string(request.filterText) + "    " + keys;
    if (!note.empty())
        SetColour(160, 30, 30);
    SetTextPosition(PromptX0 + 10, PromptY0 + 18);
    DrawText(TextStartThatFits(hint, PromptLineWidth()).c_str());
    DrawToBack();
    PlatformPresent();
}

// Tab: the name being typed grows as far as the entries of its folder that
// begin with it agree; a single folder gets its "/". With several names
// left, they are listed in note.
static void CompleteName(std::string& text, std::string& note)
{
    const size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    const std::string start = slash == std::string::npos ? text : text.substr(slash + 1);
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            if (name[0] == '.' && (start.empty() || start[0] != '.')) continue;
            if (!name.compare(0, start.size(), start)) names.push_back(name);
        }
        closedir(dir);
    }
    if (names.empty()) {
        note = "No name in " + folder + " begins with \"" + start + "\"";
        return;
    }
    std::sort(names.begin(), names.end());
    std::string common = names.front();
    for (const std::string& n : names) {
        size_t k = 0;
        while (k < common.size() && k < n.size() && common[k] == n[k]) k++;
        common.resize(k);
    }
    text = (slash == std::string::npos ? "" : text.substr(0, slash + 1)) + common;
    struct stat st;
    if (names.size() == 1 && stat(text.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        text += "/";
    note.clear();
    if (names.size() > 1) {
        note = std::to_string(names.size()) + " names:";
        for (const std::string& n : names) note += "  " + n;
    }
}

// Returns true with the accepted text, false when cancelled; refusedName is
// then the name last refused, if the note about it was still shown. With a
// textHint it asks for a line of text, not a file: the text starts as
// *chosen, and Enter accepts whatever was typed.
static bool PromptInWindow(const FileDialogRequest& request, std::string* chosen, std::string* refusedName,
                           const char* textHint = nullptr)
{
    std::string text = textHint ? *chosen : StartFolder();
    if (!textHint && !text.empty() && text.back() != '/')
        text += "/";
    const std::string prefilled = text;
    std::string note;
    bool ctrl = false;
    PlatformStartTextInput();
    bool quitRequested = false, closeRequested = false, accepted = false, done = false;
    int resizedWidth = 0, resizedHeight = 0;
    DrawPrompt(request, text, note, textHint);
    while (!done) {
        PlatformEvent e;
        PlatformWaitEvent(&e);
        bool changed = false;
        switch (e.kind) {
        case EventKeyUp:
            if (e.code == (0xC000 | 0x1D) || e.code == (0xC000 | 0x11D))
                ctrl = false;
            break;
        case EventKeyDown: {
            const int code = e.code & ~0x4000;   // a held Backspace repeats
            if (code == 0x1D || code == 0x11D) {         // Ctrl
                ctrl = true;
            } else if (ctrl && code == 0x16) {           // Ctrl+U: the whole line goes
                text.clear();
                note.clear();
                changed = true;
            } else if (code == 0x0F && !textHint) {      // Tab
                CompleteName(text, note);
                changed = true;
            } else if (code == 0x1C || code == 0x11C) {  // Enter, keypad Enter
                std::string name = text;
                char buffer[4096];
                snprintf(buffer, sizeof buffer, "%s", name.c_str());
                AppendDefaultExtension(buffer, sizeof buffer, request.defaultExtension);
                const size_t len = strlen(buffer);
                const std::string why = request.mustExist ? WhyNotAFile(buffer) : "";
                refusedName->clear();
                if (textHint) {
                    *chosen = text;
                    accepted = done = true;
                } else if (text.empty() || text.back() == '/')
                    note = "Type a file name.";
                else if (!why.empty()) {
                    note = CantOpen(buffer, why);
                    *refusedName = buffer;
                }
                else if (len == 0 || len >= 500)
                    note = "The name is too long.";
                else {
                    *chosen = text;
                    accepted = done = true;
                }
                changed = true;
            } else if (code == 0x01) {                  // Esc
                done = true;
            } else if (code == 0x0E) {                  // Backspace: one UTF-8 character
                while (!text.empty() && (text.back() & 0xC0) == 0x80) text.pop_back();
                if (!text.empty()) text.pop_back();
                note.clear();
                refusedName->clear();
                changed = true;
            }
            break;
        }
        case EventText:
            if (ctrl)
                break;
            // A path typed from the root replaces the folder offered.
            if (!textHint && e.text[0] == '/' && text == prefilled)
                text.clear();
            text += e.text;
            note.clear();
            refusedName->clear();
            changed = true;
            break;
        case EventExpose:
            changed = true;
            break;
        case EventResize:
            // The window rebuilds its picture for the new size once the
            // prompt is gone; until then the prompt is shown stretched.
            resizedWidth = e.x;
            resizedHeight = e.y;
            break;
        case EventQuit:
            quitRequested = true;
            done = true;
            break;
        case EventCloseRequest:
            closeRequested = true;
            done = true;
            break;
        default:
            break;
        }
        if (changed && !done)
            DrawPrompt(request, text, note, textHint);
    }
    PlatformStopTextInput();
    // Take the prompt off the screen: the back buffer holds the picture
    // without it, and both buffers get that picture.
    SwapFrame();
    PlatformCopyFrontToBack(0, 0, ClientWidth, ClientHeight);
    if (resizedWidth > 0 && resizedHeight > 0)
        PlatformPushResize(resizedWidth, resizedHeight);
    if (quitRequested)
        PlatformPushQuit();
    if (closeRequested)
        PlatformPushCloseRequest();
    return accepted;
}

bool PromptForText(const char* title, const char* hint, std::string* text)
{
    if (!queuedAnswers.empty()) {
        const std::string answer = queuedAnswers.front();
        queuedAnswers.pop_front();
        if (answer == "\x1b")
            return false;
        *text = answer;
        return true;
    }
    const FileDialogRequest request = {title, "", "", "", 0, 0};
    std::string typed = *text, refusedName;
    if (!PromptInWindow(request, &typed, &refusedName, hint))
        return false;
    *text = typed;
    return true;
}

// ---------------------------------------------------------------------------

bool RunFileDialog(const FileDialogRequest& request, char* name, size_t size)
{
    name[0] = 0;
    refusal[0] = 0;
    std::string chosen;
    if (!queuedAnswers.empty()) {
        chosen = queuedAnswers.front();
        queuedAnswers.pop_front();
    } else {
        const char* kind = FileDialogKind();
        int result = -1;
        if (strcmp(kind, "prompt")) {
            // The desktop dialog enforces neither the extension nor that the
            // file exists: ask again, as a dialog that refuses would.
            for (;;) {
                chosen.clear();
                result = RunDesktopDialog(kind, request, StartFolder().c_str(), &chosen);
                if (result != 1 || !request.mustExist)
                    break;
                char buffer[4096];
                snprintf(buffer, sizeof buffer, "%s", chosen.c_str());
                AppendDefaultExtension(buffer, sizeof buffer, request.defaultExtension);
                const std::string why = WhyNotAFile(buffer);
                if (why.empty())
                    break;
                ShowStatusNaming(CantOpen(buffer, why).c_str(), buffer);
            }
            PlatformRaiseWindow();
        }
        if (result == -1) {
            chosen.clear();
            std::string refusedName;
            if (!PromptInWindow(request, &chosen, &refusedName)) {
                chosen.clear();
                // Cancelled on a name it refused: why stays said once the
                // prompt is gone.
                if (!refusedName.empty())
                    Refuse(CantOpen(refusedName.c_str(), WhyNotAFile(refusedName.c_str())), refusedName.c_str());
            }
        }
    }
    if (chosen.empty())
        return false;
    if (chosen.size() >= size) {
        Refuse("The file name is too long: " + chosen.substr(0, 80) + "...", "");
        return false;
    }
    snprintf(name, size, "%s", chosen.c_str());
    AppendDefaultExtension(name, size, request.defaultExtension);
    const std::string why = request.mustExist ? WhyNotAFile(name) : "";
    if (!why.empty()) {
        Refuse(CantOpen(name, why), name);
        name[0] = 0;
        return false;
    }
    RememberFolder(name);
    return true;
}
