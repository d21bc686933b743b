// tavrin demo DIR: the built-in demo head, its 50 poses and a scene.
#include <cstdio>
#include <cstring>

#include "core/base/reasons.h"
#include "core/formats/demo_files.h"
#include "core/cli/command_line.h"

int RunDemoCommand(int argc, char** argv)
{
    if (argc != 2 || !argv[1][0] || argv[1][0] == '-') {
        fprintf(stderr, "usage: tavrin demo DIR\n"
                        "  writes DIR/head.lwo, DIR/head.0001.lwo .. DIR/head.0050.lwo, DIR/talk.scene and DIR/talk.wav\n");
        return 2;
    }
    char why[ReasonSize];
    if (!WriteDemoFiles(argv[1], why, sizeof why)) {
        fprintf(stderr, "tavrin: %s\n", why);
        return 1;
    }
    fprintf(stderr, "tavrin: wrote %s/head.lwo, head.0001.lwo .. head.0050.lwo, talk.scene and talk.wav\n", argv[1]);
    return 0;
}
