// Entry point of `tavrin`. It links only the computing core, so a subcommand
// starts as fast as a small C program: mapping and relocating the window's
// libraries (SDL with its audio and display back-ends, OpenGL, FreeType,
// fontconfig: about sixty shared objects) takes longer than `info` takes to
// read the largest head. The window is a sibling program in the same folder;
// with no arguments, --demo or a scene file this process becomes it, and for
// `lipsync`, whose sound it decodes as the window plays it.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/cli/command_line.h"
#include "core/base/heap.h"

#ifdef TAVRIN_WINDOW_PROGRAM
// The window, or `lipsync`, whose sound the window program decodes.
static bool WantsWindow(int argc, char** argv)
{
    return argc == 1 || (argc == 2 && (!strcmp(argv[1], "--demo") || IsSceneArgument(argv[1]))) ||
           (argc >= 2 && !strcmp(argv[1], "lipsync"));
}

// exec rather than a child: the process id stays, so a signal from whoever
// started us reaches the window and its exit status comes back unchanged.
static int RunWindowProgram(char** argv)
{
    // The running binary, not argv[0]: found the same way through a symlink,
    // a relative path or a search of PATH.
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        fprintf(stderr, "tavrin: cannot find the window program: /proc/self/exe: %s\n", strerror(errno));
        return 1;
    }
    std::string path(self, (size_t)length);
    path.erase(path.rfind('/') + 1);
    path += TAVRIN_WINDOW_PROGRAM;
    // The desktop knows the window by the class SDL takes from the binary's
    // name; keep it "tavrin" unless the user chose another.
    setenv("SDL_VIDEO_X11_WMCLASS", "tavrin", 0);
    execv(path.c_str(), argv);
    fprintf(stderr, "tavrin: cannot start the window program %s: %s\n", path.c_str(), strerror(errno));
    return 1;
}
#endif

int main(int argc, char** argv)
{
#ifdef TAVRIN_WINDOW_PROGRAM
    if (WantsWindow(argc, argv))
        return RunWindowProgram(argv);
#endif
    KeepLargeBlocksInHeap();
    return RunCommandLine(argc, argv);
}
