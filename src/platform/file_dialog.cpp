/*
 * Asks the user for a file name to open or save, from one of three sources: an answer queued
 * beforehand, a desktop dialog program run as a child process, or a prompt drawn in the window.
 * RunFileDialog picks the source, then checks the answer's length, adds the default extension and,
 * for requests that must name an existing file, refuses missing ones, keeping the refusal for
 * FileDialogRefusal. dialogFolder carries the folder of the last accepted name to the next dialog
 * as its start. While a dialog is up the window still answers expose and resize events, and a quit
 * request is posted again once the dialog is gone.
 */
#include "platform/file_dialog.h"

#include <SDL.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "draw/boxes.h"
#include "draw/buffers.h"
#include "draw/primitives.h"
#include "draw/status.h"
#include "platform/platform.h"
#include "shell/window.h"

extern char** environ;

// Answers RunFileDialog takes first-in first-out ahead of any dialog; a null path queues an empty
// answer, which acts as a cancel.
static std::deque<std::string> queuedAnswers;
// The last refusal; cleared at the start of every RunFileDialog, so it speaks only for the latest
// call.
static char refusal[600];

const char* FileDialogRefusal() { return refusal; }

static void Refuse(const char* format, const char* name)
{
    // format holds one %s for name; the message is cut to fit the 600 bytes.
    snprintf(refusal, sizeof refusal, format, name);
    ShowStatusNow("%s", refusal);
}
static std::string dialogFolder;

void QueueDialogAnswer(const char* path) { queuedAnswers.push_back(path ? path : ""); }
void ClearDialogAnswers() { queuedAnswers.clear(); }
int QueuedDialogAnswers() { return (int)queuedAnswers.size(); }

void PushDialogText(const char* text)
{
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    // One event per character, as typing produces them.
    for (const char* c = text; *c; c++) {
        // Each byte goes out as its own event, so a multi-byte UTF-8 character arrives in pieces
        // that the prompt appends one after another.
        e.text.text[0] = *c;
        e.text.text[1] = 0;
        SDL_PushEvent(&e);
    }
}

void SetDialogFolder(const char* folder) { dialogFolder = folder ? folder : ""; }

// The folder of the last accepted name, else the working directory, else ".".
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
    // Nothing is added without an extension or a name, or when the file's own name has a dot
    // anywhere: with ext "lwo", "a/b.c/take" becomes "a/b.c/take.lwo", but ".hidden" stays as it
    // is.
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

static bool FileExists(const char* name)
{
    struct stat st;
    // Only a regular file counts, so a folder of that name fails a mustExist request.
    return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

static void RememberFolder(const char* name)
{
    const char* slash = strrchr(name, '/');
    // The folder is kept with its trailing slash; a name with no slash leaves the last folder in
    // place.
    if (slash)
        dialogFolder.assign(name, slash - name + 1);
}

// ---------------------------------------------------------------------------
// The desktop's dialogs

static bool OnPath(const char* program)
{
    const char* path = getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    // The <= lets a trailing ":" give a last, empty entry, which like any empty entry means the
    // current folder: "/usr/bin:" checks "/usr/bin/zenity", then "./zenity".
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start);
        if (candidate.empty()) candidate = ".";
        candidate += "/";
        candidate += program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

const char* FileDialogKind()
{
    // The environment's choice is taken only when it names one of the three kinds; otherwise the
    // first of zenity and kdialog found on PATH, else the prompt.
    const char* forced = getenv("TAVRIN_FILE_DIALOG");
    if (forced && (!strcmp(forced, "zenity") || !strcmp(forced, "kdialog") || !strcmp(forced, "prompt")))
        return forced;
    if (OnPath("zenity"))
        return "zenity";
    if (OnPath("kdialog"))
        return "kdialog";
    return "prompt";
}

// Keeps the window alive while a modal dialog of another process is up: an
// expose shows the picture again, a resize rebuilds it. Input to the window is
// dropped, as a modal dialog would; a close request waits for the dialog.
static void ServeWindowWhileWaiting(bool* quitRequested)
{
    PlatformEvent e;
    while (PlatformPollEvent(&e)) {
        if (e.kind == EventExpose)
            PlatformPresent();
        else if (e.kind == EventResize) {
            OnResize(e.x, e.y);
            PaintMessage();
        } else if (e.kind == EventQuit)
            *quitRequested = true;
    }
}

// Runs argv with its output on a pipe; returns the exit status (-1 when it
// could not be started) and the output in out.
static int RunDialogProgram(const std::vector<std::string>& args, std::string* out)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The dialog's stderr goes to /dev/null, keeping its messages out of the program's own output.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Quiet the accessibility bridge and settings back end of the toolkit.
    std::vector<std::string> envStrings = {"NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"};
    // The two variables set above replace any inherited value; every other variable is passed on
    // unchanged.
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "NO_AT_BRIDGE=", 13) && strncmp(*e, "GSETTINGS_BACKEND=", 18))
            envStrings.push_back(*e);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed, so end of file on the read end comes once the
    // child's output closes.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    bool quitRequested = false;
    int status = 0;
    char buffer[4096];
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
        // Waits in 15 ms slices; when no output is ready the window is served, so it keeps
        // redrawing while the dialog is up.
        if (poll(&p, 1, 15) > 0) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n > 0) {
                out->append(buffer, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // End of output: the dialog has closed.
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
            break;
        }
        ServeWindowWhileWaiting(&quitRequested);
    }
    close(fds[0]);
    if (quitRequested)
        PlatformPushQuit();
    // A dialog ended by a signal gives -1, like one that could not be started, so the caller falls
    // back to the prompt.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns 1 chosen, 0 cancelled, -1 the dialog could not run.
static int DesktopDialog(const char* kind, const FileDialogRequest& request, std::string* chosen)
{
    std::vector<std::string> args;
    std::string folder = StartFolder();
    // The start folder is passed with a trailing slash, naming the folder with no file name in it.
    if (folder.empty() || folder.back() != '/')
        folder += "/";
    if (!strcmp(kind, "zenity")) {
        args = {"zenity", "--file-selection", std::string("--title=") + request.title,
                std::string("--filename=") + folder,
                std::string("--file-filter=") + request.filterText + " | " + request.filterPattern,
                "--file-filter=All files | *"};
        if (request.save) {
            args.push_back("--save");
            args.push_back("--confirm-overwrite");
        }
    } else {
        args = {"kdialog", "--title", request.title, request.save ? "--getsavefilename" : "--getopenfilename",
                folder, std::string(request.filterPattern) + "|" + request.filterText};
    }
    std::string out;
    const int status = RunDialogProgram(args, &out);
    // Line ends at the end of the output are stripped, leaving only the chosen name.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    // An exit status of 0 with no name falls through to -1, so the prompt in the window is used.
    if (status == 0 && !out.empty()) {
        *chosen = out;
        return 1;
    }
    // zenity and kdialog exit 1 on cancel; anything else means no dialog came up.
    if (status == 1)
        return 0;
    return -1;
}

// ---------------------------------------------------------------------------
// The prompt drawn in the window, over the top of the 3D view (whose next draw
// clears it). It goes into the front buffer only.

enum { PromptX0 = 105, PromptX1 = 742, PromptY0 = 820, PromptY1 = 947, PromptVisibleChars = 52 };

static void DrawPrompt(const FileDialogRequest& request, const std::string& text, const std::string& note)
{
    DrawToFront();
    ResetOverlay();
    DrawRaisedBox(Vec3f{PromptX0, PromptY0, 0}, Vec3f{PromptX1, PromptY1, 0});
    DrawSunkenLitBox(Vec3f{PromptX0 + 8, PromptY0 + 50, 0}, Vec3f{PromptX1 - 8, PromptY0 + 80, 0});
    SetColour(30, 90, 155);
    SetTextPosition(PromptX0 + 10, PromptY1 - 27);
    DrawText(request.title);
    SetColour(50, 50, 55);
    // Long paths show their end, where the file name is typed.
    std::string shown = text;
    // Past 52 characters the text keeps its last 49 behind "...", 52 in all, before the cursor
    // underscore.
    if (shown.size() > PromptVisibleChars)
        shown = "..." + shown.substr(shown.size() - (PromptVisibleChars - 3));
    shown += "_";
    SetTextPosition(PromptX0 + 12, PromptY0 + 60);
    DrawText(shown.c_str());
    // A note, shown in red, takes the place of the filter hint until the next edit clears it.
    std::string hint = note.empty() ? std::string(request.filterText) + "    Enter accepts, Esc cancels" : note;
    if (!note.empty())
        SetColour(160, 30, 30);
    SetTextPosition(PromptX0 + 10, PromptY0 + 18);
    DrawText(hint.c_str());
    DrawToBack();
    PlatformPresent();
}

// Returns true with the accepted text, false when cancelled.
static bool PromptInWindow(const FileDialogRequest& request, std::string* chosen)
{
    // The text starts as the start folder with a trailing slash, ready for a file name to be typed
    // after it.
    std::string text = StartFolder();
    if (!text.empty() && text.back() != '/')
        text += "/";
    std::string note;
    // Text input is turned off at the end only if it was off before the prompt.
    const SDL_bool hadTextInput = SDL_IsTextInputActive();
    SDL_StartTextInput();
    bool quitRequested = false, accepted = false, done = false;
    DrawPrompt(request, text, note);
    while (!done) {
        // Text arrives as its own events after the key that typed it; take
        // them in queue order so a quick Backspace after a letter removes it.
        SDL_PumpEvents();
        SDL_Event head;
        bool changed = false;
        // Only a text event at the head of the queue is taken here; any other event goes through
        // PlatformPollEvent, so keys and text are handled in the order they came.
        if (SDL_PeepEvents(&head, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            head.type == SDL_TEXTINPUT) {
            SDL_PeepEvents(&head, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
            text += head.text.text;
            note.clear();
            changed = true;
        } else {
            PlatformEvent e;
            if (!PlatformPollEvent(&e)) {
                SDL_Delay(10);
                continue;
            }
            switch (e.kind) {
            case EventKeyDown: {
                const int code = e.code & ~0x4000;   // a held Backspace repeats
                if (code == 0x1C || code == 0x11C) {          // Enter, keypad Enter
                    // The checks run on the name with the default extension added, but chosen gets
                    // the text as typed; RunFileDialog adds the extension again.
                    std::string name = text;
                    char buffer[4096];
                    snprintf(buffer, sizeof buffer, "%s", name.c_str());
                    AppendDefaultExtension(buffer, sizeof buffer, request.defaultExtension);
                    const size_t len = strlen(buffer);
                    // A name ending in "/" is still a folder, so the prompt stays up with a note.
                    if (text.empty() || text.back() == '/')
                        note = "Type a file name.";
                    else if (request.mustExist && !FileExists(buffer))
                        note = std::string("Can't open ") + buffer + ": No such file or directory";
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
                    changed = true;
                }
                break;
            }
            case EventExpose:
                changed = true;
                break;
            case EventResize:
                OnResize(e.x, e.y);
                PaintMessage();
                changed = true;
                break;
            case EventQuit:
                // A quit ends the prompt as a cancel; it is posted again once the prompt is off
                // the screen.
                quitRequested = true;
                done = true;
                break;
            default:
                break;
            }
        }
        if (changed && !done)
            DrawPrompt(request, text, note);
    }
    if (!hadTextInput)
        SDL_StopTextInput();
    // Take the prompt off the screen: the back buffer holds the picture
    // without it.
    SwapFrame();
    if (quitRequested)
        PlatformPushQuit();
    return accepted;
}

// ---------------------------------------------------------------------------

bool RunFileDialog(const FileDialogRequest& request, char* name, size_t size)
{
    // name and refusal are cleared first, so every false return leaves name empty.
    name[0] = 0;
    refusal[0] = 0;
    std::string chosen;
    // A queued answer skips every dialog and is checked below like a typed one; an empty one acts
    // as a cancel.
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
                result = DesktopDialog(kind, request, &chosen);
                if (result != 1 || !request.mustExist)
                    break;
                char buffer[4096];
                snprintf(buffer, sizeof buffer, "%s", chosen.c_str());
                AppendDefaultExtension(buffer, sizeof buffer, request.defaultExtension);
                if (FileExists(buffer))
                    break;
                ShowStatusNow("Can't open %s: No such file or directory", buffer);
            }
            // The window is raised again after the desktop dialog closes, whatever the dialog
            // gave.
            PlatformRaiseWindow();
        }
        // -1, from a desktop dialog that could not run or when the kind is the prompt, falls back
        // to the prompt in the window.
        if (result == -1) {
            chosen.clear();
            if (!PromptInWindow(request, &chosen))
                chosen.clear();
        }
    }
    if (chosen.empty())
        return false;
    // The name must fit with its terminating nul; the refusal shows at most its first 80
    // characters.
    if (chosen.size() >= size) {
        Refuse("The file name is too long: %.80s...", chosen.c_str());
        return false;
    }
    snprintf(name, size, "%s", chosen.c_str());
    AppendDefaultExtension(name, size, request.defaultExtension);
    if (request.mustExist && !FileExists(name)) {
        Refuse("Can't open %s: No such file or directory", name);
        name[0] = 0;
        return false;
    }
    // Only an accepted name sets the next dialog's start folder.
    RememberFolder(name);
    return true;
}
