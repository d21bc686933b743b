/*
 * Turns the words of a line of dialogue into dictionary phones. SplitLineWords cuts the text into
 * lower-case words; PronounceLine reads the pronouncing dictionary once, collecting every
 * pronunciation of just those words, and passes each word the file lacks to SynthPhones, which
 * reads espeak-ng's phoneme mnemonics and maps them through PhonesOfSynthName. StartSynth sets
 * espeak-ng up on first use and keeps the outcome in synthState for the rest of the process.
 */
#include "core/speech/pronounce.h"

#include <espeak-ng/speak_lib.h>

#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "core/base/file_io.h"
#include "core/base/reasons.h"
#include "core/speech/phones.h"

static bool IsWordByte(unsigned char c)
{
    // Every byte of 0x80 or above counts as part of a word, so UTF-8 letters, and any other
    // non-ASCII character, stay inside one.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' || c >= 0x80;
}

std::vector<std::string> SplitLineWords(const char* text)
{
    std::vector<std::string> words;
    std::string word;
    // The loop runs onto the terminating NUL so the last word is flushed by the same code as the
    // others.
    for (const char* p = text;; p++) {
        const unsigned char c = (unsigned char)*p;
        if (c && IsWordByte(c)) {
            // Only ASCII capitals are lowered, by adding 32; other bytes are kept as they are.
            word += (char)(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        // Quotes around a word are not part of it: 'hello' is hello.
        while (!word.empty() && word.front() == '\'') word.erase(0, 1);
        while (!word.empty() && word.back() == '\'') word.pop_back();
        // Example: "Don't 'Stop'!" gives "don't" and "stop"; a lone apostrophe leaves an empty
        // word, which is dropped.
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (!c) break;
    }
    return words;
}

// espeak-ng is set up once per process, on first need: most lines need it
// for no word at all.
static int synthState = 0;   // 0 not tried, 1 ready, -1 missing

static bool StartSynth()
{
    if (synthState == 0) {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        // espeak_Initialize returns the sample rate, or a value not above zero on failure; -1 is
        // never retried, so a missing synthesizer is tried once.
        synthState = rate > 0 ? 1 : -1;
    }
    // The dictionary's phones are American: so are the rules'. (Set every
    // time: whoever else speaks in this process may have chosen another.)
    return synthState == 1 && espeak_SetVoiceByName("en-us") == EE_OK;
}

bool SynthPhones(const char* text, std::vector<std::vector<int8_t>>& words)
{
    words.clear();
    if (!StartSynth()) return false;
    // "h|@|l|'oU D|'e@": phonemes apart by '|', words by spaces, stress
    // marks in front of the stressed phoneme.
    const void* at = text;
    std::vector<int8_t> word;
    while (at) {
        // The '|' shifted into bits 8 and up asks for it between phonemes; each call advances at
        // and sets it to null once the text is used up.
        const char* phonemes = espeak_TextToPhonemes(&at, espeakCHARS_UTF8, '|' << 8);
        if (!phonemes) break;
        std::string name;
        for (const char* p = phonemes;; p++) {
            const char c = *p;
            if (c && c != '|' && c != ' ') {
                // A stress mark is skipped only at the start of a name, so "'oU" is read as "oU".
                if (name.empty() && (c == '\'' || c == ',')) continue;
                name += c;
                continue;
            }
            int phones[2];
            const int count = name.empty() ? 0 : PhonesOfSynthName(name, phones);
            // Pauses are dropped, so a word holds only sounding phones.
            for (int i = 0; i < count; i++)
                if (phones[i] != PhoneSilence) word.push_back((int8_t)phones[i]);
            name.clear();
            // A word closes at each space and at the end of each returned piece; one whose names
            // were all marks or pauses is never pushed.
            if ((c == ' ' || !c) && !word.empty()) {
                words.push_back(word);
                word.clear();
            }
            if (!c) break;
        }
    }
    // True even when no word came out; the caller checks for an empty result.
    return true;
}

bool PronounceLine(const char* text, const char* dictPath, std::vector<LineWord>& words, int* skipped, char* why,
                   size_t whySize)
{
    words.clear();
    *skipped = 0;
    const std::vector<std::string> spelled = SplitLineWords(text);
    if (spelled.empty()) {
        SayWhy(why, whySize, "the text has no usable word");
        return false;
    }
    // Seeding the map with every spelled word lets the scan keep only those words' entries, and a
    // word repeated in the line is looked up once.
    std::unordered_map<std::string, std::vector<std::vector<int8_t>>> found;
    for (const std::string& w : spelled) found[w];

    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    char reason[ReasonSize];
    // The dictionary is read whole, up to 64 MiB.
    if (!ReadWholeFile(dictPath, data, size, reason, sizeof reason, (uint64_t)64 << 20)) {
        SayWhy(why, whySize, "Can't read the pronouncing dictionary %s: %s", dictPath, reason);
        return false;
    }
    const std::string_view dict((const char*)data.get(), size);
    std::string key;
    for (size_t at = 0; at < dict.size();) {
        size_t end = dict.find('\n', at);
        if (end == std::string_view::npos) end = dict.size();
        const std::string_view line = dict.substr(at, end - at);
        at = end + 1;
        // The key stops at a '(', so a variant line such as "word(2) ..." adds to the same word as
        // "word".
        size_t head = 0;
        while (head < line.size() && line[head] != ' ' && line[head] != '\t' && line[head] != '(') head++;
        key.assign(line.data(), head);
        const auto it = found.find(key);
        if (it == found.end()) continue;
        std::vector<int8_t> phones;
        // The phones start at the first space or tab after the key, which also steps over a "(2)";
        // a line with no such gap is dropped.
        size_t p = line.find_first_of(" \t", head);
        bool good = p != std::string_view::npos;
        while (good && p < line.size()) {
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t' || line[p] == '\r')) p++;
            // A '#' ends the phones: the rest of the line is a comment.
            if (p >= line.size() || line[p] == '#') break;
            size_t q = p;
            while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != '\r') q++;
            const int phone = PhoneIndex(line.substr(p, q - p));
            // An unknown name or SIL rejects the whole entry instead of keeping part of a
            // pronunciation.
            if (phone <= PhoneSilence) good = false;
            else phones.push_back((int8_t)phone);
            p = q;
        }
        if (good && !phones.empty()) it->second.push_back(phones);
    }
    // The file buffer is freed before any synthesis starts.
    data.reset();

    // Output follows the line's order, each occurrence of a word its own entry.
    for (const std::string& w : spelled) {
        const std::vector<std::vector<int8_t>>& prons = found[w];
        if (!prons.empty()) {
            words.push_back({w, prons, false});
            continue;
        }
        // A number or a name can be several words for the synthesizer
        // ("12" is "twelve", "1990" four words): each its own word here.
        std::vector<std::vector<int8_t>> parts;
        // Each synthesized word becomes its own entry with the line's spelling and one
        // pronunciation; a word with neither a dictionary entry nor synthesized phones is counted
        // in skipped, as every such word is when espeak-ng is unavailable.
        if (SynthPhones(w.c_str(), parts) && !parts.empty()) {
            for (const std::vector<int8_t>& part : parts) words.push_back({w, {part}, true});
        } else {
            (*skipped)++;
        }
    }
    if (words.empty()) {
        SayWhy(why, whySize, "the text has no usable word: none can be pronounced");
        return false;
    }
    return true;
}
