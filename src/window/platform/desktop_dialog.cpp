#include "window/platform/desktop_dialog.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "window/platform/platform.h"

extern char** environ;

static bool OnPath(const char* program)
{
    const char* path = getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry of PATH means the working folder.
        std::string candidate = end > start ? dirs.substr(start, end - start) : std::string(".");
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
// expose shows the picture again; a resize is handed back to the window once
// the dialog has closed. Input to the window is dropped, as a modal dialog
// would; a close request waits for the dialog.
static void ServeWindowWhileWaiting(bool* quitRequested, bool* closeRequested, int* resizedWidth,
                                    int* resizedHeight)
{
    PlatformEvent e;
    while (PlatformPollEvent(&e)) {
        if (e.kind == EventExpose)
            PlatformPresent();
        else if (e.kind == EventResize) {
            *resizedWidth = e.x;
            *resizedHeight = e.y;
        } else if (e.kind == EventQuit)
            *quitRequested = true;
        else if (e.kind == EventCloseRequest)
            *closeRequested = true;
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
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Quiet the accessibility bridge and settings back end of the toolkit.
    std::vector<std::string> envStrings = {"NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory"};
    for (char** e = environ; *e; e++)
        if (strncmp(*e, "NO_AT_BRIDGE=", 13) && strncmp(*e, "GSETTINGS_BACKEND=", 18))
            envStrings.push_back(*e);
    std::vector<char*> envp;
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    pid_t pid;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    bool quitRequested = false, closeRequested = false;
    int resizedWidth = 0, resizedHeight = 0;
    int status = 0;
    char buffer[4096];
    for (;;) {
        pollfd p = {fds[0], POLLIN, 0};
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
        ServeWindowWhileWaiting(&quitRequested, &closeRequested, &resizedWidth, &resizedHeight);
    }
    close(fds[0]);
    if (resizedWidth > 0 && resizedHeight > 0)
        PlatformPushResize(resizedWidth, resizedHeight);
    if (quitRequested)
        PlatformPushQuit();
    if (closeRequested)
        PlatformPushCloseRequest();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunDesktopDialog(const char* kind, const FileDialogRequest& request, const char* startFolder, std::string* chosen)
{
    std::vector<std::string> args;
    std::string folder = startFolder;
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
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (status == 0 && !out.empty()) {
        *chosen = out;
        return 1;
    }
    // zenity and kdialog exit 1 on cancel; anything else means no dialog came up.
    if (status == 1)
        return 0;
    return -1;
}
