// tavrin lipsync: a recorded line put onto a phoneme track of a scene, the
// mouth shapes found by the speech recognizer, guided by the line's text when
// it is given. The window program decodes the sound (`tavrin` runs it for this
// subcommand), so every WAV the program plays can be used; the rest is here.
//
// The outputs are written whole or not at all, never over one of the inputs,
// and a fault in any input writes nothing.
#include "core/cli/cli_lipsync.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/anim/phoneme_tracks.h"
#include "core/base/file_io.h"
#include "core/base/frames.h"
#include "core/base/reasons.h"
#include "core/formats/breakdown.h"
#include "core/scene/scene_file.h"
#include "core/speech/phones_to_keys.h"
#include "core/speech/recognizer.h"

namespace {

const char* OwnName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The text of a text file as one line: its lines joined by spaces.
bool ReadLineText(const char* fileName, std::string& text, char* why, size_t whySize)
{
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    char reason[ReasonSize];
    if (!ReadWholeFile(fileName, data, size, reason, sizeof reason, 1 << 20)) {
        SayWhy(why, whySize, "Can't read %s: %s", fileName, reason);
        return false;
    }
    text.assign((const char*)data.get(), size);
    if (text.find('\0') != std::string::npos) {
        SayWhy(why, whySize, "%s is not text: it holds binary data", fileName);
        return false;
    }
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return true;
}

int Fail(const char* why)
{
    fprintf(stderr, "tavrin: %s\n", why);
    return 1;
}

}  // namespace

int RunLipsyncCommand(const LipsyncArguments& args, const SpeechSource& sound)
{
    StopCleanlyOnSignals();
    char why[ReasonSize];
    std::string text;
    if (args.text) text = args.text;
    if (args.textFile && !ReadLineText(args.textFile, text, why, sizeof why)) return Fail(why);
    std::unique_ptr<MouthShapeMap> map(new MouthShapeMap);
    if (!LoadUserMouthShapes(*map, why, sizeof why)) return Fail(why);
    std::unique_ptr<Scene> read(new Scene);
    SceneFromProgram(*read);
    if (args.scene) {
        char reason[ReasonSize];
        if (!ReadScene(args.scene, *read, reason, sizeof reason)) {
            fprintf(stderr, "tavrin: Can't read %s: %s\n", args.scene, reason);
            return 1;
        }
        SceneIntoProgram(*read);
    }

    const char* name = OwnName(args.sound);
    LipsyncRequest request = {sound, text.c_str(), nullptr};
    LipsyncJob* job = LipsyncBegin(request, why, sizeof why);
    if (!job) {
        fprintf(stderr, "tavrin: %s: %s\n", args.sound, why);
        return 1;
    }
    // A long sound reports how far it has got, a line every tenth.
    const double seconds = (double)sound.frameCount / sound.layout.rate;
    const bool report = seconds > 5.0;
    int said = 0;
    for (;;) {
        const float done = LipsyncStep(job);
        if (done >= 1.0f) break;
        if (report && (int)(done * 10) > said) {
            said = (int)(done * 10);
            fprintf(stderr, "tavrin: %s: %d%%\n", name, said * 10);
        }
    }
    LipsyncResult result;
    if (!LipsyncEnd(job, &result, why, sizeof why)) {
        fprintf(stderr, "tavrin: %s: %s\n", args.sound, why);
        return 1;
    }
    if (result.note[0]) fprintf(stderr, "tavrin: %s: %s\n", args.sound, result.note);
    if (result.wordsSkipped > 0)
        fprintf(stderr, "tavrin: %s: %d word%s of the text cannot be pronounced and %s left out\n", args.sound,
                result.wordsSkipped, result.wordsSkipped == 1 ? "" : "s", result.wordsSkipped == 1 ? "is" : "are");

    LipsyncKeys keys;
    PlaceLipsyncKeys(result.phones, result.lengthMs, FrameRate, map.get(), keys);
    ApplyLipsyncKeys(keys, args.track);
    const int32_t last = keys.lastFrame;
    // The scene stores frames up to its end frame: a new scene ends with the
    // sound, and one that ends too early is lengthened so no key is lost.
    if (!args.scene) {
        FrameRange.startFrame = 1;
        FrameRange.endFrame = last > 2 ? last : 2;
    } else if (FrameRange.endFrame < last) {
        fprintf(stderr, "tavrin: the end frame goes from %d to %d, the end of %s\n", FrameRange.endFrame, last,
                args.sound);
        FrameRange.endFrame = last;
    }
    if (args.tsv) {
        const std::string tsv = LipsyncTsv(keys);
        if (const int error = WriteFileReplacing(args.tsv, tsv.data(), tsv.size()))
            return Fail((std::string("Can't write ") + args.tsv + ": " + strerror(error)).c_str());
    }
    if (args.json) {
        const std::string json = LipsyncJson(keys, result.lengthMs, name);
        if (const int error = WriteFileReplacing(args.json, json.data(), json.size()))
            return Fail((std::string("Can't write ") + args.json + ": " + strerror(error)).c_str());
    }
    std::unique_ptr<Scene> written(new Scene);
    SceneForWriting(*written);
    // The files the scene names stay named, found from the new scene's folder.
    if (args.scene) {
        memcpy(written->modelFile, read->modelFile, sizeof written->modelFile);
        memcpy(written->poseFile, read->poseFile, sizeof written->poseFile);
        memcpy(written->soundFile, read->soundFile, sizeof written->soundFile);
    }
    if (const int error = WriteScene(args.out, *written))
        return Fail((std::string("Can't write ") + args.out + ": " + strerror(error)).c_str());
    printf("%zu keys from %s on track %d, frames 1 to %d, %s\n", keys.keys.keys.size(), args.sound, args.track, last,
           result.how == PhonesAligned ? "aligned to the text" : "recognized without text");
    return 0;
}
