/*
 * Runs lipsync from the window program. The arguments are parsed and checked; then the sound is
 * read whole, decoded by the platform and its length checked before the shared lipsync command
 * runs on the samples. A failure at any of these steps prints the reason and returns 1.
 */
#include "window/shell/lipsync_program.h"

#include <cstdio>
#include <memory>

#include "core/base/file_io.h"
#include "core/base/reasons.h"
#include "core/cli/cli_lipsync.h"
#include "core/time/sound.h"
#include "window/platform/sound.h"

static int DecodeAndRun(const LipsyncArguments& args)
{
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    char why[ReasonSize];
    PlatformWav wav;
    if (!ReadWholeFile(args.sound, bytes, size, why, sizeof why) ||
        !PlatformDecodeWav(bytes.get(), size, &wav, why, sizeof why) ||
        !SoundLengthUsable(wav.lengthMs, why, sizeof why)) {
        fprintf(stderr, "tavrin: Can't play %s: %s\n", args.sound, why);
        return 1;
    }
    bytes.reset();
    const SpeechSource sound = {wav.samples, wav.frameCount, PlatformWavLayout(wav)};
    const int status = RunLipsyncCommand(args, sound);
    PlatformFreeWav(&wav);
    return status;
}

int RunLipsyncProgram(int argc, char** argv)
{
    Arguments arguments;
    int status = 0;
    if (!ParseArguments(lipsyncCommand, argc, argv, arguments, &status)) return OutputCheckedStatus(status);
    LipsyncArguments args;
    status = CheckLipsyncArguments(arguments, args);
    // A negative status from the check means the arguments are good and the sound still has to be
    // decoded.
    if (status < 0) status = DecodeAndRun(args);
    return OutputCheckedStatus(status);
}
