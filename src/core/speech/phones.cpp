/*
 * Turns phone names into indexes, sorts phones into vowels and lip closures, gives each a
 * one-letter aligner shape, and reads synthesizer phoneme mnemonics as one or two dictionary
 * phones. PhoneNames, alignerShapes and PhonePoseLabels share one index, so a number from
 * PhoneIndex or PhonesOfSynthName picks the matching entry in each. Names compare without regard
 * to case, and a name not listed gives NoPhone. A mnemonic the table lacks is shortened from the
 * end until a prefix is found.
 */
#include "core/speech/phones.h"

#include <strings.h>

#include <cstring>

const char* const PhoneNames[PhoneCount] = {
    "SIL", "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY",
    "F",   "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY", "P",
    "R",   "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH",
};

// Indexed as PhoneNames.
static const char alignerShapes[PhoneCount + 1] = "XDCCEDDABBBCECGBCBBBBHABBEEABBBBBFFGFBBB";

const char* const PhonePoseLabels[PhoneCount] = {
    "rest",  "BIG AH", "A",     "AH",    "OH",     "BIG AH", "BIG AH", "PP/BB", "KK/JJ", "TT",
    "TH",    "EH/A",   "RR",    "EH/A",  "VV/FF",  "KK/JJ",  "",       "EE/YY", "EE/YY", "KK/JJ",
    "KK/JJ", "LL",     "MM",    "NN",    "NN",     "OH",     "OH",     "PP/BB", "RR",    "SS",
    "KK/JJ", "TT",     "TH",    "OO/W",  "OO/W",   "VV/FF",  "OO/W",   "EE/YY", "SS",    "KK/JJ",
};

static bool SameName(std::string_view a, std::string_view b)
{
    // The size check comes first, so strncasecmp never reads past the shorter view, which need not
    // end in a null. "aa" matches "AA", but "A" does not.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

int PhoneIndex(std::string_view name)
{
    for (int p = 0; p < PhoneCount; p++)
        if (SameName(PhoneNames[p], name)) return p;
    return NoPhone;
}

bool IsLipClosure(int phone)
{
    // Any number outside the table, NoPhone included, is never a closure.
    return phone >= 0 && phone < PhoneCount && (alignerShapes[phone] == 'A');
}

bool IsVowel(int phone)
{
    static const char* const vowels[] = {"AA", "AE", "AH", "AO", "AW", "AY", "EH", "ER",
                                         "EY", "IH", "IY", "OW", "OY", "UH", "UW"};
    if (phone < 0 || phone >= PhoneCount) return false;
    for (const char* v : vowels)
        if (!strcmp(PhoneNames[phone], v)) return true;
    return false;
}

char AlignerShapeOfPhone(int phone)
{
    // A number outside the table, NoPhone included, gets 'X'.
    return phone >= 0 && phone < PhoneCount ? alignerShapes[phone] : 'X';
}

namespace {

struct SynthName {
    const char* name;
    const char* phones;   // one or two dictionary phones, "" for none
};

// espeak-ng's English phoneme mnemonics (US, British and RP voices).
const SynthName synthNames[] = {
    {"_", "SIL"},     {"_:", "SIL"},   {"_!", "SIL"},   {"_|", "SIL"},  {"_^_", "SIL"},
    {"a", "AE"},      {"aa", "AE"},    {"a#", "AH"},    {"A:", "AA"},   {"A@", "AA R"},  {"A", "AA"},
    {"0", "AA"},      {"V", "AH"},     {"@", "AH"},     {"@-", "AH"},   {"@2", "AH"},    {"@5", "AH"},
    {"@L", "AH L"},   {"3", "ER"},     {"3:", "ER"},    {"E", "EH"},    {"e@", "EH R"},  {"eI", "EY"},
    {"I", "IH"},      {"I#", "IH"},    {"I2", "IH"},    {"i", "IY"},    {"i:", "IY"},    {"i@", "IY AH"},
    {"i@3", "IY ER"}, {"O:", "AO"},    {"O", "AO"},     {"O2", "AO"},   {"O@", "AO R"},  {"o@", "AO R"},
    {"OI", "OY"},     {"oU", "OW"},    {"U", "UH"},     {"U@", "UH R"}, {"u:", "UW"},    {"aI", "AY"},
    {"aI3", "AY ER"}, {"aI@", "AY AH"}, {"aU", "AW"},   {"b", "B"},     {"d", "D"},      {"D", "DH"},
    {"dZ", "JH"},     {"f", "F"},      {"g", "G"},      {"h", "HH"},    {"j", "Y"},      {"k", "K"},
    {"l", "L"},       {"l/", "L"},     {"m", "M"},      {"n", "N"},     {"n-", "N"},     {"N", "NG"},
    {"p", "P"},       {"r", "R"},      {"r-", "R"},     {"s", "S"},     {"S", "SH"},     {"t", "T"},
    {"t#", "D"},      {"t2", "T"},     {"T", "TH"},     {"tS", "CH"},   {"v", "V"},      {"w", "W"},
    {"x", "K"},       {"z", "Z"},      {"Z", "ZH"},     {"?", ""},      {";", ""},       {"'", ""},
    {",", ""},
};

// Looks for an exact match of the whole name and returns -1 when there is none. Otherwise it
// splits the entry's phones at spaces and returns how many it read: "A@" gives "AA R", so phones
// becomes {AA, R} and the count is 2. An empty entry ("?") gives 0. A part not in PhoneNames is
// stored as NoPhone.
int Lookup(std::string_view name, int phones[2])
{
    for (const SynthName& s : synthNames) {
        if (name != s.name) continue;
        int count = 0;
        const char* p = s.phones;
        while (*p && count < 2) {
            const char* end = strchr(p, ' ');
            const size_t length = end ? (size_t)(end - p) : strlen(p);
            phones[count++] = PhoneIndex(std::string_view(p, length));
            // Moves past the name just read and any spaces after it.
            p += length;
            while (*p == ' ') p++;
        }
        return count;
    }
    return -1;
}

}  // namespace

int PhonesOfSynthName(std::string_view name, int phones[2])
{
    // Every name starting with '_' is silence, even one the table does not list.
    if (!name.empty() && name[0] == '_') {
        phones[0] = PhoneSilence;
        return 1;
    }
    // A variant the table lacks ("I3", "l/2", "a:") is read as its base.
    while (!name.empty()) {
        // "I3" misses, so "I" is tried next and gives IH with a count of 1. When every prefix
        // misses, 0 is returned and phones is left unwritten.
        const int count = Lookup(name, phones);
        if (count >= 0) return count;
        name.remove_suffix(1);
    }
    return 0;
}
