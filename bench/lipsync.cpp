// Speed and memory of lip-sync from the voice.
//
// A 10-second line spoken by espeak-ng, keyed with its text and without,
// model loading included (each run starts from nothing, as `tavrin lipsync`
// does). Beside each, the fastest plain way to do the same recognition:
// pocketsphinx on the line already at 16 kHz, one decoder, one search over
// the whole sound at once (a phone grammar of the words for the alignment,
// the phonetic language model without text; wide beams for the grammar, as
// it finds no path at the default ones). cpu_per_sound_second is the
// CPU time over the sound's length: the targets are 0.1 with text and 0.3
// without.
//
// TenMinutes runs `tavrin lipsync` on a 10-minute sound (the line said 60
// times) and reports the program's peak memory and CPU share.
#include <benchmark/benchmark.h>

#include "program_main.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <time.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "core/spoken_line.h"
#include "core/speech/phones.h"
#include "core/speech/pronounce.h"
#include "core/speech/recognizer.h"
#include "core/speech/resample.h"
#include "run_tavrin.h"

namespace {

const char* const kText =
    "The quick brown fox jumped over the sleeping puppy, then ran back home across the big field to eat a bowl of "
    "warm soup and a slice of bread before going to bed.";

const SpokenLine& Line()
{
    static SpokenLine line = Speak(kText);
    return line;
}

SpeechSource Source()
{
    const SpokenLine& l = Line();
    return {(const uint8_t*)l.samples.data(), (int64_t)l.samples.size(), {16, 0, 1, 0, 1, l.rate}};
}

double Seconds() { return Line().LengthMs() / 1000.0; }

const std::vector<int16_t>& At16k()
{
    static std::vector<int16_t> samples = [] {
        Resampler r;
        char why[512];
        StartResampler(r, Source(), why, sizeof why);
        std::vector<int16_t> out((size_t)r.outCount);
        ResampleSpeech(r, 0, r.outCount, out.data());
        return out;
    }();
    return samples;
}

double ProcessCpu()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void Report(benchmark::State& state, double cpu)
{
    state.counters["cpu_per_sound_second"] = cpu / (double)state.iterations() / Seconds();
    state.counters["sound_seconds"] = Seconds();
}

void Lipsync(benchmark::State& state, const char* text)
{
    const double start = ProcessCpu();
    for (auto _ : state) {
        LipsyncResult result;
        char why[4096];
        if (!RunLipsync({Source(), text, nullptr}, result, why, sizeof why)) state.SkipWithError(why);
        benchmark::DoNotOptimize(result.phones.data());
    }
    Report(state, ProcessCpu() - start);
}

void BM_LipsyncWithText(benchmark::State& state) { Lipsync(state, kText); }
void BM_LipsyncWithoutText(benchmark::State& state) { Lipsync(state, ""); }

// The plain decoder: pocketsphinx's own front end and normalization, the
// whole sound in one call.
ps_decoder_t* PlainDecoder(bool phoneModel)
{
    err_set_logfp(nullptr);
    const std::string folder = SpeechModelFolder();
    const std::string hmm = folder + "/en-us", lm = folder + "/en-us-phone.lm.bin";
    // Wide beams for the grammar: at the default ones no path of the line's
    // phones reaches its end.
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", "/dev/null",
                                   "-remove_silence", "no", "-beam", phoneModel ? "1e-48" : "1e-200", "-wbeam",
                                   phoneModel ? "7e-29" : "1e-200", "-pbeam", phoneModel ? "1e-48" : "1e-200",
                                   "-lpbeam", phoneModel ? "1e-40" : "1e-200", "-lponlybeam",
                                   phoneModel ? "7e-29" : "1e-200", nullptr);
    ps_decoder_t* ps = ps_init(config);
    cmd_ln_free_r(config);
    for (int p = 1; p < PhoneCount; p++) ps_add_word(ps, PhoneNames[p], PhoneNames[p], FALSE);
    if (phoneModel) {
        ps_set_lm_file(ps, "phones", lm.c_str());
        ps_set_search(ps, "phones");
    }
    return ps;
}

void Decode(ps_decoder_t* ps, benchmark::State& state)
{
    const std::vector<int16_t>& samples = At16k();
    ps_start_utt(ps);
    ps_process_raw(ps, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(ps);
    int32 score = 0;
    if (!ps_get_hyp(ps, &score)) state.SkipWithError("the plain decoder found nothing");
}

void BM_PlainAlignment(benchmark::State& state)
{
    const double start = ProcessCpu();
    for (auto _ : state) {
        ps_decoder_t* ps = PlainDecoder(false);
        // The words' first pronunciations as one sequence of phone-words.
        std::vector<LineWord> words;
        int skipped = 0;
        char why[4096];
        PronounceLine(kText, (SpeechModelFolder() + "/cmudict-en-us.dict").c_str(), words, &skipped, why, sizeof why);
        std::string grammar = "#JSGF V1.0;\ngrammar line;\npublic <line> =";
        for (const LineWord& w : words)
            for (int8_t p : w.prons[0]) grammar += std::string(" ") + PhoneNames[p];
        grammar += ";\n";
        ps_set_jsgf_string(ps, "line", grammar.c_str());
        ps_set_search(ps, "line");
        Decode(ps, state);
        ps_free(ps);
    }
    Report(state, ProcessCpu() - start);
}

void BM_PlainPhoneRecognition(benchmark::State& state)
{
    const double start = ProcessCpu();
    for (auto _ : state) {
        ps_decoder_t* ps = PlainDecoder(true);
        Decode(ps, state);
        ps_free(ps);
    }
    Report(state, ProcessCpu() - start);
}

// `tavrin lipsync` on the line said 60 times: the program's peak resident
// memory and CPU time.
void TenMinutes(benchmark::State& state, bool withText)
{
    const std::string wav = BenchFolder() + "/ten_minutes.wav", text = BenchFolder() + "/ten_minutes.txt";
    static bool made = false;
    if (!made) {
        SpokenLine long_ = Line();
        long_.samples.clear();
        std::ofstream words(text);
        for (int i = 0; i < 60; i++) {
            long_.samples.insert(long_.samples.end(), Line().samples.begin(), Line().samples.end());
            words << kText << "\n";
        }
        made = WriteSpokenWav(wav, long_);
    }
    const double seconds = Seconds() * 60;
    for (auto _ : state) {
        const std::string out = BenchFolder() + "/ten_minutes.scene";
        std::vector<std::string> args = {"lipsync", wav, "--out", out};
        if (withText) args.insert(args.end(), {"--text-file", text});
        TavrinOptions options;
        options.outputDiscarded = true;
        const TavrinResult run = RunTavrin(args, options);
        if (run.exitCode != 0) {
            state.SkipWithError("tavrin lipsync failed");
            break;
        }
        state.counters["peak_mb"] = run.peakKb / 1024.0;
        state.counters["cpu_per_sound_second"] = run.cpuSeconds / seconds;
        state.counters["sound_seconds"] = seconds;
    }
}

void BM_TenMinutesWithText(benchmark::State& state) { TenMinutes(state, true); }
void BM_TenMinutesWithoutText(benchmark::State& state) { TenMinutes(state, false); }

}  // namespace

BENCHMARK(BM_LipsyncWithText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAlignment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LipsyncWithoutText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPhoneRecognition)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenMinutesWithText)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_TenMinutesWithoutText)->Unit(benchmark::kSecond)->Iterations(1);

TAVRIN_BENCHMARK_MAIN();
