// Lip-sync from the voice: the phones of a recorded line and when each
// starts, found by the speech recognizer (pocketsphinx with its US English
// model). Given the line's text, the words' known phones are aligned to the
// sound; without it, or when the text does not fit the sound, the phones
// are recognized from the sound alone.
//
// The work runs a piece at a time so that a window can show its progress
// and stop it: LipsyncBegin, then LipsyncStep until it returns 1, then
// LipsyncEnd. Nothing here draws, prints or keeps state between jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/speech/resample.h"

enum {
    MaxSpeechSeconds = 3600,   // longer sounds are refused
    SpeechFrameMs = 10,        // the recognizer's frames
};

// Where the model lives: $TAVRIN_SPEECH_MODEL, else the folder the Debian
// package pocketsphinx-en-us installs.
std::string SpeechModelFolder();

struct LipsyncRequest {
    SpeechSource sound;
    const char* text;          // the line's words; null or blank: none
    const char* modelFolder;   // null: SpeechModelFolder()
};

struct PhoneSegment {
    int32_t phone;     // PhoneNames; PhoneSilence for a pause
    int32_t startMs;   // from the start of the sound
    int32_t endMs;
};

enum LipsyncHow { PhonesAligned, PhonesRecognized };

struct LipsyncResult {
    std::vector<PhoneSegment> phones;   // in time order, pauses included, covering the sound
    int32_t lengthMs;
    LipsyncHow how;
    char note[512];          // why a text that was given is not used; "" otherwise
    int32_t wordsSkipped;    // words of the text with no pronunciation
    double alignScore;       // per frame: the aligned phones' acoustic score
    double freeScore;        // and the freely recognized phones'
};

struct LipsyncJob;

// Checks the model, the sound and the text and sets the recognizer up.
// Returns null with the one reason otherwise: no model installed, a sound
// that is silent, too long or unreadable, a text with no usable word.
LipsyncJob* LipsyncBegin(const LipsyncRequest& request, char* why, size_t whySize);
// Does the next piece of the work (about a second of sound or less) and
// returns the share of the whole that is done, 0 to 1; 1 once finished.
float LipsyncStep(LipsyncJob* job);
// Frees the job. With out, after LipsyncStep returned 1, gives the result;
// false with the reason when no speech was found. With out null it only
// frees the job: a cancel, at any time.
bool LipsyncEnd(LipsyncJob* job, LipsyncResult* out, char* why, size_t whySize);

// The three above in one go.
bool RunLipsync(const LipsyncRequest& request, LipsyncResult& out, char* why, size_t whySize);
