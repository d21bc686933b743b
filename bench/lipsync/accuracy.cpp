// How well `tavrin lipsync` places mouth shapes, measured on lines spoken by
// espeak-ng, which reports the time at which it starts each phoneme while it
// speaks: each line comes with its true phonemes.
//
//   lipsync_accuracy make DIR    writes the lines: DIR/SET/NAME.wav (16-bit,
//                                22,050 Hz), NAME.txt (the words) and
//                                NAME.truth (the phonemes, "MS NAME" lines)
//   lipsync_accuracy score DIR   compares the results beside them
//                                (NAME.KIND.tsv, as `lipsync --tsv` writes
//                                them) with the truth
//
// Two sets of lines: "tune", on which the recognizer's settings were chosen,
// and "held", which they never saw. Both truth and result become the
// aligners' nine mouth shapes, compared 100 times a second; a P, B or M of
// the truth counts as closed when the result shows shape A within 40 ms of
// it. bench/lipsync/accuracy.sh makes the lines, noisy copies and results.
// LIPSYNC_DETAIL=1 adds each line's accuracy and the shapes' confusions.
#include <espeak-ng/speak_lib.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/speech/phones.h"

namespace {

// The twenty lines of the "tune" set; Make takes their count from the literal 20 in its sets
// table, so a line added here is only spoken once that number changes too.
const char* const tuneLines[] = {
    "Hello there, my name is Tavrin. I can talk!",
    "The big brown bear sat by the pool, munching berries.",
    "Please pass me the map before we miss the boat.",
    "Five very fine violins were found in the vault.",
    "She sells sea shells by the sea shore every summer.",
    "Bring the bucket of paint up to the top of the ladder.",
    "Why would anyone want to move to the moon?",
    "My mother made a marvellous meal of meat and mushrooms.",
    "The quick fox jumped over the sleeping puppy and ran away.",
    "Good morning, I hope you slept well last night.",
    "Put the blue box beside the lamp, then come back.",
    "We have been waiting here for almost an hour.",
    "Lucy loves to play the piano in the evening.",
    "Every bird in the forest began to sing at dawn.",
    "Can you believe how much the prices have gone up?",
    "Bob bought a bamboo boat and paddled to the beach.",
    "The weather today is warm, with a gentle breeze from the west.",
    "I think we should open the window before it gets too hot.",
    "Maybe the mailman mixed up the numbers on the boxes.",
    "Thank you for coming, it means a lot to all of us.",
};

// The twenty lines of the "held" set, counted the same way as tuneLines through the literal 20 in
// Make.
const char* const heldLines[] = {
    "A map of the empire hung above the fireplace.",
    "Peter packed his bag and walked to the bus stop.",
    "Mister Brown, the baker, bakes bread before breakfast.",
    "Never leave your umbrella in the back of a taxi.",
    "The puppy bumped into the mirror and barked at himself.",
    "Tomorrow we will climb the mountain and camp by the lake.",
    "Music from the band filled the room with happy voices.",
    "Please remember to buy milk, butter and a pound of apples.",
    "The rabbit hopped past the farmer's cabbage patch.",
    "Both of my brothers play baseball in the spring.",
    "Olivia opened the envelope and smiled at the photo.",
    "We might meet them at the museum in the morning.",
    "The ship sailed past the lighthouse on a misty evening.",
    "Jump up and down, then breathe deeply and relax.",
    "Some people prefer their coffee black, without sugar.",
    "I promise to bring the maps back by Monday.",
    "Birds build their nests in the bushes by the pond.",
    "Your voice sounds much better than it did before.",
    "Grandma baked a pumpkin pie for the big family dinner.",
    "Time moves slowly when you are waiting for good news.",
};

// Voices and variants, and speeds in words a minute: each line is spoken
// twice, by two voices at two speeds.
const char* const voices[] = {"en-us", "en-us+f3", "en-GB-x-rp", "en-us+m3", "en", "en-us+f2"};
// Indexed modulo 4 in Make, as voices is indexed modulo 6.
const int rates[] = {120, 150, 180, 210};

// One utterance as Collect gathers it: the samples at the rate espeak_Initialize returned, and
// each phoneme as its audio position in milliseconds and its name.
struct Spoken {
    std::vector<short> samples;
    std::vector<std::pair<int, std::string>> phonemes;
};
// The Spoken that Collect appends to; Make points it at a fresh Spoken before each espeak_Synth,
// since the callback receives no other handle to it here.
Spoken* speaking;

// Synthesis callback: appends each chunk of samples, then walks the event list up to its
// terminator keeping only phoneme events; the name is cut at 8 characters because the id field
// holds at most that many and may lack a terminator. Returning 0 lets espeak-ng go on.
int Collect(short* wav, int n, espeak_EVENT* events)
{
    if (wav && n > 0) speaking->samples.insert(speaking->samples.end(), wav, wav + n);
    for (; events && events->type != espeakEVENT_LIST_TERMINATED; events++)
        if (events->type == espeakEVENT_PHONEME)
            speaking->phonemes.push_back({events->audio_position, std::string(events->id.string, strnlen(events->id.string, 8))});
    return 0;
}

// Writes the low `bytes` bytes of v, least significant first, as WAV wants: v = 0x1234 with bytes
// = 2 gives 0x34 then 0x12.
void Put(FILE* f, unsigned v, int bytes)
{
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f);
}

// Writes a 44-byte header for mono 16-bit PCM, then the samples.
bool WriteWav(const std::string& path, const std::vector<short>& samples, int rate)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const unsigned data = (unsigned)(samples.size() * 2);
    fwrite("RIFF", 1, 4, f);
    // The RIFF size counts what follows this field: 36 header bytes plus the data, so 22,050
    // samples (44,100 bytes) give 44,136.
    Put(f, 36 + data, 4);
    fwrite("WAVEfmt ", 1, 8, f);
    // fmt chunk of 16 bytes, format 1 (PCM), one channel.
    Put(f, 16, 4);
    Put(f, 1, 2);
    Put(f, 1, 2);
    Put(f, (unsigned)rate, 4);
    // Byte rate is rate × 2 and block alignment 2, both for one 16-bit channel.
    Put(f, (unsigned)rate * 2, 4);
    Put(f, 2, 2);
    Put(f, 16, 2);
    fwrite("data", 1, 4, f);
    Put(f, data, 4);
    // The cast keeps a negative sample's two's-complement low 16 bits.
    for (short s : samples) Put(f, (unsigned short)s, 2);
    // fclose's result is returned so that a failed final flush reports failure.
    return fclose(f) == 0;
}

// Speaks every line of both sets with two voice and speed pairs each, 80 utterances in all,
// writing .wav, .txt and .truth beside each other.
int Make(const std::string& dir)
{
    // espeak_Initialize gives the sample rate, and zero or less when it fails.
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
    if (rate <= 0) {
        fprintf(stderr, "espeak-ng does not start\n");
        return 1;
    }
    espeak_SetSynthCallback(Collect);
    struct Set {
        const char* name;
        const char* const* lines;
        int count;
        int shift;   // the held lines get other voice and speed pairs
    };
    // Each count must match the length of its array.
    const Set sets[] = {{"tune", tuneLines, 20, 0}, {"held", heldLines, 20, 1}};
    for (const Set& set : sets) {
        const std::string folder = dir + "/" + set.name;
        // Both mkdir calls ignore failure, so an existing folder is reused.
        mkdir(dir.c_str(), 0777);
        mkdir(folder.c_str(), 0777);
        for (int i = 0; i < set.count; i++)
            for (int v = 0; v < 2; v++) {
                const char* voice = voices[(i + v * 3 + set.shift) % 6];
                const int wpm = rates[(i + v + 2 * set.shift) % 4];
                Spoken spoken;
                speaking = &spoken;
                espeak_SetVoiceByName(voice);
                espeak_SetParameter(espeakRATE, wpm, 0);
                const char* text = set.lines[i];
                // The length includes the terminating nul; espeak_Synchronize then waits until
                // synthesis ends, so every sample and event is in spoken.
                espeak_Synth(text, strlen(text) + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, nullptr, nullptr);
                espeak_Synchronize();
                char name[64];
                // For example "01-en-us+f3-150", which the next loop turns into "01-en-us_f3-150".
                snprintf(name, sizeof name, "%02d-%s-%d", i + 1, voice, wpm);
                for (char* c = name; *c; c++)
                    if (*c == '+') *c = '_';
                const std::string stem = folder + "/" + name;
                std::ofstream(stem + ".txt") << text << "\n";
                std::ofstream truth(stem + ".truth");
                // Length from the sample count: 44,100 samples at 22,050 Hz give 2000 ms.
                truth << "# length_ms " << (long)spoken.samples.size() * 1000 / rate << "\n";
                for (const auto& p : spoken.phonemes) truth << p.first << " " << p.second << "\n";
                if (!WriteWav(stem + ".wav", spoken.samples, rate)) {
                    fprintf(stderr, "Can't write %s.wav\n", stem.c_str());
                    return 1;
                }
            }
    }
    espeak_Terminate();
    return 0;
}

struct Truth {
    int lengthMs = 0;
    std::vector<std::pair<int, std::string>> phonemes;
};

// "# length_ms N" sets the length and any other line that parses as a number and a name adds a
// phoneme. Gives false when no positive length was read, as for a missing file.
bool ReadTruth(const std::string& path, Truth& t)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        // An rfind at position 0 tests whether the line starts with the key.
        if (line.rfind("# length_ms", 0) == 0) {
            std::string hash, key;
            s >> hash >> key >> t.lengthMs;
            continue;
        }
        int ms;
        std::string name;
        if (s >> ms >> name) t.phonemes.push_back({ms, name});
    }
    return t.lengthMs > 0;
}

// The shape of every 10 ms of the truth. A phoneme that is two dictionary
// phones ("e@", EH R) gives each half its time.
std::vector<char> TruthShapes(const Truth& t)
{
    // The start in milliseconds of each dictionary phone, paired with the phone.
    std::vector<std::pair<double, int>> starts;
    for (size_t i = 0; i < t.phonemes.size(); i++) {
        int phones[2];
        const int count = PhonesOfSynthName(t.phonemes[i].second, phones);
        // A phoneme with no dictionary phone adds no start, so the shape before it carries on over
        // its time.
        if (count <= 0) continue;
        const double start = t.phonemes[i].first;
        double end = t.lengthMs;
        // The end is the start of the next phoneme that has a phone, or the line's length: "e@" at
        // 300 ms with the next such phoneme at 400 ms puts EH at 300 and R at 350.
        for (size_t j = i + 1; j < t.phonemes.size(); j++) {
            int next[2];
            if (PhonesOfSynthName(t.phonemes[j].second, next) > 0) {
                end = t.phonemes[j].first;
                break;
            }
        }
        starts.push_back({start, phones[0]});
        if (count == 2) starts.push_back({(start + end) / 2, phones[1]});
    }
    // lengthMs / 10 frames, truncated; frames before the first start stay 'X'.
    std::vector<char> shapes((size_t)(t.lengthMs / 10), 'X');
    size_t k = 0;
    char shape = 'X';
    for (size_t f = 0; f < shapes.size(); f++) {
        // Each frame is sampled at its middle: frame 3 at 35 ms.
        const double ms = f * 10.0 + 5;
        while (k < starts.size() && starts[k].first <= ms) shape = AlignerShapeOfPhone(starts[k++].second);
        shapes[f] = shape;
    }
    return shapes;
}

// Reads "SECONDS SHAPE" cues and samples them like TruthShapes onto exactly `frames` frames, so
// the result lines up with the truth. Gives false only when the file will not open.
bool ResultShapes(const std::string& path, size_t frames, std::vector<char>& shapes)
{
    std::ifstream in(path);
    if (!in) return false;
    std::vector<std::pair<double, char>> cues;
    double seconds;
    std::string shape;
    while (in >> seconds >> shape) cues.push_back({seconds, shape[0]});
    shapes.assign(frames, 'X');
    size_t k = 0;
    char now = 'X';
    for (size_t f = 0; f < frames; f++) {
        // The frame's middle in seconds, as the cues are: frame 3 at 0.035 s.
        const double s = (f * 10.0 + 5) / 1000.0;
        while (k < cues.size() && cues[k].first <= s) now = cues[k++].second;
        shapes[f] = now;
    }
    return true;
}

// accuracy sums each line's fraction of agreeing frames and is divided by lines when printed;
// closed counts the closures that found shape A nearby; missing counts lines without a .tsv.
struct Figures {
    double accuracy = 0;
    int lines = 0, closures = 0, closed = 0, aligned = 0, missing = 0;
    std::map<char, std::map<char, int>> confusion;   // truth shape, result shape: 10 ms frames
};

// Adds one line to the figures: per-frame agreement and confusion, then the lip closures. got must
// be at least as long as want, which both of ScoreAll's paths give.
void Score(const Truth& truth, const std::vector<char>& want, const std::vector<char>& got, Figures& f)
{
    int agree = 0;
    for (size_t i = 0; i < want.size(); i++) {
        agree += want[i] == got[i];
        f.confusion[want[i]][got[i]]++;
    }
    // A line with no frames adds nothing to accuracy but still counts in lines.
    f.accuracy += want.empty() ? 0 : (double)agree / (double)want.size();
    f.lines++;
    for (size_t i = 0; i < truth.phonemes.size(); i++) {
        int phones[2];
        // Only phonemes whose first dictionary phone is a lip closure are tried.
        if (PhonesOfSynthName(truth.phonemes[i].second, phones) <= 0 || !IsLipClosure(phones[0])) continue;
        const int start = truth.phonemes[i].first;
        // Here the end is the next phoneme's start whatever it maps to.
        const int end = i + 1 < truth.phonemes.size() ? truth.phonemes[i + 1].first : truth.lengthMs;
        bool closed = false;
        // Looks 40 ms either side in 10 ms steps: a phoneme from 200 to 280 ms checks frames 16 to
        // 32.
        for (int ms = start - 40; ms <= end + 40; ms += 10) {
            const int frame = ms / 10;
            if (frame >= 0 && frame < (int)got.size() && got[(size_t)frame] == 'A') closed = true;
        }
        f.closures++;
        f.closed += closed;
    }
}

// True when the run's .out text contains the phrase; a missing file reads as empty and gives
// false.
bool SaysAligned(const std::string& path)
{
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return all.find("aligned to the text") != std::string::npos;
}

// For each set, finds the lines by their .truth files, sorted so that the detail output keeps one
// order, then scores each of the four result kinds and prints one row per kind.
int ScoreAll(const std::string& dir)
{
    const char* kinds[] = {"text", "notext", "noisy.text", "noisy.notext"};
    printf("%-5s %-13s %6s %9s %9s %7s\n", "set", "result", "lines", "accuracy", "closures", "aligned");
    for (const char* set : {"tune", "held"}) {
        const std::string folder = dir + "/" + set;
        std::vector<std::string> stems;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                // The length test passes over a name that is only ".truth".
                if (name.size() > 6 && name.compare(name.size() - 6, 6, ".truth") == 0)
                    stems.push_back(name.substr(0, name.size() - 6));
            }
            closedir(d);
        }
        std::sort(stems.begin(), stems.end());
        for (const char* kind : kinds) {
            Figures f;
            for (const std::string& stem : stems) {
                Truth truth;
                // A line whose truth cannot be read is left out of every figure.
                if (!ReadTruth(folder + "/" + stem + ".truth", truth)) continue;
                const std::vector<char> want = TruthShapes(truth);
                std::vector<char> got;
                const std::string result = folder + "/" + stem + "." + kind;
                // A missing result is scored as all 'X' and counted apart.
                if (!ResultShapes(result + ".tsv", want.size(), got)) {
                    f.missing++;
                    got.assign(want.size(), 'X');
                }
                Score(truth, want, got, f);
                f.aligned += SaysAligned(result + ".out");
                if (getenv("LIPSYNC_DETAIL")) {
                    int agree = 0;
                    for (size_t i = 0; i < want.size(); i++) agree += want[i] == got[i];
                    printf("  %s %s %.3f\n", stem.c_str(), kind, (double)agree / (double)want.size());
                }
            }
            // A kind with no lines prints no row.
            if (f.lines == 0) continue;
            printf("%-5s %-13s %6d %9.3f %9.3f %7d", set, kind, f.lines, f.accuracy / f.lines,
                   f.closures ? (double)f.closed / f.closures : 0.0, f.aligned);
            if (f.missing) printf("   (%d without a result)", f.missing);
            printf("\n");
            if (getenv("LIPSYNC_DETAIL")) {
                // The nine shapes, rows by truth and columns by result; operator[] fills pairs
                // never seen with zero.
                const char* shapes = "ABCDEFGHX";
                printf("  truth \\ result");
                for (const char* c = shapes; *c; c++) printf("%6c", *c);
                printf("\n");
                for (const char* t = shapes; *t; t++) {
                    printf("  %-14c", *t);
                    for (const char* c = shapes; *c; c++) printf("%6d", f.confusion[*t][*c]);
                    printf("\n");
                }
            }
        }
    }
    return 0;
}

}  // namespace

// Exits with 2 and the usage line on any other arguments.
int main(int argc, char** argv)
{
    if (argc == 3 && !strcmp(argv[1], "make")) return Make(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "score")) return ScoreAll(argv[2]);
    fprintf(stderr, "usage: lipsync_accuracy make DIR | score DIR\n");
    return 2;
}
