// tavrin lipsync: the arguments and the run, for a sound the caller has
// decoded (the window program, which decodes every WAV the program plays).
#pragma once

#include "core/cli/command_line.h"
#include "core/speech/resample.h"

struct LipsyncArguments {
    const char* sound = nullptr;
    const char* out = nullptr;
    const char* scene = nullptr;
    const char* text = nullptr;
    const char* textFile = nullptr;
    const char* tsv = nullptr;
    const char* json = nullptr;
    int track = 1;
};

// What the parser found for lipsyncCommand, checked: returns -1 when the
// command may run, else the exit status, said on stderr: 2 for a usage
// error, 1 for an output that is an input or another output (nothing has
// been read yet).
int CheckLipsyncArguments(const Arguments& arguments, LipsyncArguments& args);

// Everything after the sound is decoded: text, scene, recognizer, keys and
// the outputs. Returns the exit status; says why on stderr.
int RunLipsyncCommand(const LipsyncArguments& args, const SpeechSource& sound);
