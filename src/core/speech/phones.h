// The recognizer's phones: the 39 phones of the pronouncing dictionary
// (ARPAbet, no stress marks) and silence, what each shows on the face, and
// the speech synthesizer's phoneme names turned into them.
#pragma once

#include <cstdint>
#include <string_view>

enum {
    PhoneSilence = 0,
    PhoneCount = 40,
    NoPhone = -1,
};

// "SIL", "AA", "AE", ... "ZH"; indexed by phone.
extern const char* const PhoneNames[PhoneCount];

// The phone of a dictionary name (any case), or NoPhone.
int PhoneIndex(std::string_view name);

// P, B and M: the lips close on every one of them.
bool IsLipClosure(int phone);
bool IsVowel(int phone);

// The aligners' mouth shape of a phone, 'A' to 'H', or 'X' for silence.
char AlignerShapeOfPhone(int phone);

// The built-in phone to pose table: the label of the phoneme pose a phone
// is keyed to ("MM", "BIG AH", ...), "rest" for silence, or "" for a phone
// that takes no key of its own (HH: the mouth is already shaping the vowel).
extern const char* const PhonePoseLabels[PhoneCount];

// The speech synthesizer's phoneme mnemonic (espeak-ng's English names, such
// as "oU", "@L", "t#") as up to two dictionary phones: returns how many (0
// for a mark that is no sound of its own, such as the stress and the glottal
// stop), with a pause as one PhoneSilence.
int PhonesOfSynthName(std::string_view name, int phones[2]);
