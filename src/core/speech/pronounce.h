// The words of a line of dialogue as phones: every pronunciation the
// pronouncing dictionary gives a word, and for a word it lacks (a name, a
// number, a made-up word) the speech synthesizer's letter-to-sound rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LineWord {
    std::string text;                          // as the line spells it, lower case
    std::vector<std::vector<int8_t>> prons;    // phones (PhoneNames), at least one
    bool fromRules;                            // not in the dictionary
};

// The words of text: runs of letters, digits and apostrophes, in lower case.
std::vector<std::string> SplitLineWords(const char* text);

// Looks every word of text up in the dictionary file dictPath (the
// pronouncing dictionary's "word PH ON ES" lines, "word(2)" for a variant).
// A word the dictionary lacks gets its phones from the synthesizer; one that
// has none there either (a lone symbol) is left out, and counted in skipped.
// Returns false with the reason when the dictionary cannot be read or no
// word of the text can be pronounced.
bool PronounceLine(const char* text, const char* dictPath, std::vector<LineWord>& words, int* skipped, char* why,
                   size_t whySize);

// The synthesizer's phones for text (US English), in dictionary phones; each
// of its words one entry. False when the synthesizer or its data is missing.
bool SynthPhones(const char* text, std::vector<std::vector<int8_t>>& words);
