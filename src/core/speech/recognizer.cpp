// The recognizer in four passes over the sound, each done a block at a time:
//
//   level     the sound's peak, so that any recording reaches the model at
//             the same level over the same faint noise floor
//   features  16 kHz samples into the model's cepstra, kept for both searches
//   align     with a text: its phones in order, a pause allowed between words
//   phones    the phones recognized freely, with the phonetic language model
//
// The cepstral mean of the whole sound is taken between the features and
// the searches and given to the model's normalization as its starting
// point, which it otherwise guesses from studio speech.
//
// [SECTION] Model and decoder
// [SECTION] The alignment grammar
// [SECTION] Passes
// [SECTION] Choosing the result
#include "core/speech/recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/cmn.h>
#include <sphinxbase/err.h>
#include <sphinxbase/fe.h>
#include <sphinxbase/feat.h>
#include <sphinxbase/fsg_model.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/base/reasons.h"
#include "core/speech/phones.h"
#include "core/speech/pronounce.h"

namespace {

// [SECTION] Model and decoder

const char* const PackageModelFolder = "/usr/share/pocketsphinx/model/en-us";

// The level the sound is brought to, and the noise under it. The model was
// trained on recordings, which never fall to digital silence; synthetic or
// gated sound that does leaves the search without a path at all.
constexpr double TargetPeak = 0.75;
constexpr double NoiseFloor = 0.003 * 32767.0;
// Below this peak the sound holds nothing to hear.
constexpr double SilentPeak = 0.001;
// Where a phone begins in the sound, from the frame the search puts its
// start at: the features fed a block at a time run three frames (their
// delta window) ahead of the sound, and a frame's analysis window is centred
// 10 ms after its start.
constexpr int32_t FrameCentreMs = 40;
// How much worse per frame (in the decoder's scaled log units) the aligned
// text may match the voice than the freely recognized phones do before it
// is taken not to be what was said. The text of the line itself scores
// within 10 of them, the text of another line 14 to 45 worse.
constexpr double MisfitPerFrame = 12.0;

// Gaussians scored per mixture when the phones are recognized without text
// (the model's own setting otherwise).
constexpr int FreeGaussians = 32;

constexpr int64_t LevelBlock = 10 * 48000;   // source frames per step
constexpr int64_t FeatureBlock = SpeechRate;  // 16 kHz samples per step: a second
constexpr int32_t SearchBlock = 100;          // cepstra per step: a second

bool FileThere(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

void Quiet()
{
    // pocketsphinx reports on stderr by default; the caller says what matters.
    static bool done = false;
    if (!done) err_set_logfp(nullptr);
    done = true;
}

ps_decoder_t* MakeDecoder(const std::string& folder, int gaussians, char* why, size_t whySize)
{
    const std::string acoustic = folder + "/en-us";
    const std::string phoneModel = folder + "/en-us-phone.lm.bin";
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", acoustic.c_str(), "-dict", "/dev/null",
                                   "-remove_silence", "no", "-fsgusefiller", "no", "-lw", "3.0", "-fwdflat", "no",
                                   "-bestpath", "no", "-pl_window", "0", "-logfn", "/dev/null", nullptr);
    // Recognizing phones freely gains from scoring more of each mixture's
    // Gaussians; with a text that pass only checks the text and the
    // alignment does not need them, so the line keeps to the cheaper score.
    if (config && gaussians > 0) cmd_ln_set_int_r(config, "-topn", gaussians);
    ps_decoder_t* ps = config ? ps_init(config) : nullptr;
    if (config) cmd_ln_free_r(config);
    if (!ps) {
        SayWhy(why, whySize, "the speech model in %s does not load", folder.c_str());
        return nullptr;
    }
    for (int p = 1; p < PhoneCount; p++) ps_add_word(ps, PhoneNames[p], PhoneNames[p], FALSE);
    if (ps_set_lm_file(ps, "phones", phoneModel.c_str()) < 0) {
        ps_free(ps);
        SayWhy(why, whySize, "the phonetic language model %s does not load", phoneModel.c_str());
        return nullptr;
    }
    return ps;
}

// [SECTION] The alignment grammar

// The line as a chain: junctions between words, where a pause may sit, and
// between two junctions one path of phone-words per pronunciation. The beams
// are opened wide: the chain has one route through, and a narrow beam loses
// it on fast or unusual voices.
bool SetAlignment(ps_decoder_t* ps, const std::vector<LineWord>& words)
{
    cmd_ln_t* config = ps_get_config(ps);
    cmd_ln_set_float_r(config, "-beam", 1e-200);
    cmd_ln_set_float_r(config, "-wbeam", 1e-200);
    cmd_ln_set_float_r(config, "-pbeam", 1e-200);
    cmd_ln_set_float_r(config, "-lpbeam", 1e-200);
    cmd_ln_set_float_r(config, "-lponlybeam", 1e-200);
    cmd_ln_set_int_r(config, "-maxhmmpf", -1);
    cmd_ln_set_int_r(config, "-maxwpf", -1);

    int32_t states = 1;
    for (const LineWord& w : words) {
        for (const std::vector<int8_t>& pron : w.prons) states += (int32_t)pron.size() - 1;
        states++;
    }
    logmath_t* lmath = ps_get_logmath(ps);
    fsg_model_t* fsg = fsg_model_init("align", lmath, 1.0f, states);
    fsg->start_state = 0;
    std::vector<int32_t> junctions = {0};
    int32_t next = 1;
    for (const LineWord& w : words) {
        const int32_t from = junctions.back(), to = next++;
        const int32_t share = logmath_log(lmath, 1.0 / (double)w.prons.size());
        for (const std::vector<int8_t>& pron : w.prons) {
            int32_t at = from;
            for (size_t k = 0; k < pron.size(); k++) {
                const int32_t after = k + 1 == pron.size() ? to : next++;
                fsg_model_trans_add(fsg, at, after, k == 0 ? share : 0, fsg_model_word_add(fsg, PhoneNames[pron[k]]));
                at = after;
            }
        }
        junctions.push_back(to);
    }
    fsg->final_state = junctions.back();
    for (int32_t j : junctions) fsg_model_add_silence(fsg, "<sil>", j, 0.1f);
    const bool set = ps_set_fsg(ps, "align", fsg) >= 0;
    fsg_model_free(fsg);
    return set;
}

// [SECTION] Passes

enum Pass { PassLevel, PassFeatures, PassAlign, PassPhones, PassDone };

struct Search {
    std::vector<PhoneSegment> phones;
    double score = 0;   // acoustic, per frame
    bool found = false;
};

}  // namespace

struct LipsyncJob {
    ps_decoder_t* ps = nullptr;
    Resampler resampler;
    bool hasText = false;
    int32_t wordsSkipped = 0;
    Pass pass = PassLevel;
    int64_t at = 0;            // where the pass has got to, in its own units
    double peak = 0;
    uint32_t noise = 12345;    // the floor's generator: the same sound gives the same phones
    std::vector<int16_t> block;
    std::vector<mfcc_t> cepstra;
    int32_t cepLength = 13;
    int32_t frames = 0;
    std::vector<mfcc_t*> rows;
    Search align, free;
    Search* searching = nullptr;
    bool failed = false;
    char failure[ReasonSize] = "";
    // Shares of the whole work, for the progress figure.
    float weight[4] = {0.05f, 0.3f, 0.0f, 0.65f};
};

std::string SpeechModelFolder()
{
    const char* chosen = getenv("TAVRIN_SPEECH_MODEL");
    return chosen && chosen[0] ? chosen : PackageModelFolder;
}

static bool LineHasText(const char* text)
{
    if (!text) return false;
    for (const char* p = text; *p; p++)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return true;
    return false;
}

LipsyncJob* LipsyncBegin(const LipsyncRequest& request, char* why, size_t whySize)
{
    Quiet();
    const std::string folder = request.modelFolder ? request.modelFolder : SpeechModelFolder();
    for (const char* part : {"/en-us/mdef", "/en-us-phone.lm.bin", "/cmudict-en-us.dict"}) {
        if (FileThere(folder + part)) continue;
        SayWhy(why, whySize,
               "No speech model: %s%s is missing (install the Debian package pocketsphinx-en-us, or name the "
               "model's folder in TAVRIN_SPEECH_MODEL)",
               folder.c_str(), part);
        return nullptr;
    }
    std::unique_ptr<LipsyncJob> job(new LipsyncJob);
    char reason[ReasonSize];
    if (!StartResampler(job->resampler, request.sound, reason, sizeof reason)) {
        SayWhy(why, whySize, "%s", reason);
        return nullptr;
    }
    const double seconds = (double)request.sound.frameCount / request.sound.layout.rate;
    if (seconds > (double)MaxSpeechSeconds) {
        SayWhy(why, whySize, "the sound is %.0f minutes long: lip-sync takes at most an hour of sound at a time",
               seconds / 60);
        return nullptr;
    }
    std::vector<LineWord> words;
    job->hasText = LineHasText(request.text);
    if (job->hasText) {
        int skipped = 0;
        if (!PronounceLine(request.text, (folder + "/cmudict-en-us.dict").c_str(), words, &skipped, reason,
                           sizeof reason)) {
            SayWhy(why, whySize, "%s", reason);
            return nullptr;
        }
        job->wordsSkipped = skipped;
        job->weight[1] = 0.25f;
        job->weight[2] = 0.2f;
        job->weight[3] = 0.5f;
    }
    job->ps = MakeDecoder(folder, job->hasText ? 0 : FreeGaussians, why, whySize);
    if (!job->ps) return nullptr;
    if (job->hasText && !SetAlignment(job->ps, words)) {
        SayWhy(why, whySize, "the text's phones cannot be set up for the recognizer");
        ps_free(job->ps);
        return nullptr;
    }
    job->cepLength = fe_get_output_size(ps_get_fe(job->ps));
    return job.release();
}

static void FailJob(LipsyncJob* job, const char* reason)
{
    job->failed = true;
    snprintf(job->failure, sizeof job->failure, "%s", reason);
    job->pass = PassDone;
}

static void StepLevel(LipsyncJob* job)
{
    const SpeechSource& source = job->resampler.source;
    const int64_t count = std::min(LevelBlock, source.frameCount - job->at);
    std::vector<float> values((size_t)count);
    MonoValues(source, job->at, count, values.data());
    for (float v : values) job->peak = std::max(job->peak, (double)std::fabs(v));
    job->at += count;
    if (job->at < source.frameCount) return;
    if (job->peak < SilentPeak) {
        FailJob(job, "no speech found: the sound is silent");
        return;
    }
    job->resampler.gain = (float)(TargetPeak / job->peak);
    fe_start_utt(ps_get_fe(job->ps));
    job->pass = PassFeatures;
    job->at = 0;
}

// A sum of four uniform values: near enough to Gaussian for a noise floor.
static float FloorNoise(uint32_t& state)
{
    float sum = 0;
    for (int i = 0; i < 4; i++) {
        state = state * 1664525u + 1013904223u;
        sum += (float)(state >> 8) / (float)(1u << 24) - 0.5f;
    }
    return sum * 1.7320508f;   // unit variance
}

static void StepFeatures(LipsyncJob* job)
{
    fe_t* fe = ps_get_fe(job->ps);
    const int64_t total = job->resampler.outCount;
    const int64_t count = std::min(FeatureBlock, total - job->at);
    job->block.resize((size_t)count);
    ResampleSpeech(job->resampler, job->at, count, job->block.data());
    for (int16_t& s : job->block) {
        const double v = s + NoiseFloor * FloorNoise(job->noise);
        s = (int16_t)std::clamp(std::lround(v), -32768L, 32767L);
    }
    job->at += count;
    const int16_t* in = job->block.data();
    size_t left = (size_t)count;
    while (left > 0) {
        int32_t room = 0;
        fe_process_frames(fe, &in, &left, nullptr, &room, nullptr);
        if (room <= 0) break;
        const size_t base = job->cepstra.size();
        job->cepstra.resize(base + (size_t)room * (size_t)job->cepLength);
        std::vector<mfcc_t*> rows((size_t)room);
        for (int32_t i = 0; i < room; i++) rows[(size_t)i] = job->cepstra.data() + base + (size_t)i * (size_t)job->cepLength;
        int32_t made = room;
        fe_process_frames(fe, &in, &left, rows.data(), &made, nullptr);
        job->cepstra.resize(base + (size_t)made * (size_t)job->cepLength);
        job->frames += made;
    }
    if (job->at < total) return;
    std::vector<mfcc_t> last((size_t)job->cepLength);
    int32_t made = 0;
    fe_end_utt(fe, last.data(), &made);
    if (made > 0) {
        job->cepstra.insert(job->cepstra.end(), last.begin(), last.end());
        job->frames += 1;
    }
    if (job->frames < 10) {
        FailJob(job, "no speech found: the sound is too short");
        return;
    }
    job->rows.resize((size_t)job->frames);
    for (int32_t f = 0; f < job->frames; f++)
        job->rows[(size_t)f] = job->cepstra.data() + (size_t)f * (size_t)job->cepLength;
    job->pass = job->hasText ? PassAlign : PassPhones;
    job->at = 0;
}

static void StartSearch(LipsyncJob* job, const char* name, Search* into)
{
    ps_set_search(job->ps, name);
    ps_start_stream(job->ps);
    ps_start_utt(job->ps);
    // The mean of the whole sound, so the normalization starts where it
    // would end up anyway.
    std::vector<mfcc_t> mean((size_t)job->cepLength, 0);
    for (int32_t f = 0; f < job->frames; f++)
        for (int32_t c = 0; c < job->cepLength; c++) mean[(size_t)c] += job->rows[(size_t)f][c];
    for (mfcc_t& m : mean) m /= (mfcc_t)job->frames;
    cmn_live_set(ps_get_feat(job->ps)->cmn_struct, mean.data());
    job->searching = into;
}

static void FinishSearch(LipsyncJob* job)
{
    ps_end_utt(job->ps);
    Search& s = *job->searching;
    int32_t score = 0;
    const char* hyp = ps_get_hyp(job->ps, &score);
    if (!hyp) return;
    const int32_t lengthMs = job->frames * SpeechFrameMs;
    double acoustic = 0;
    for (ps_seg_t* seg = ps_seg_iter(job->ps); seg; seg = ps_seg_next(seg)) {
        int sf = 0, ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        int32_t ascr = 0, lscr = 0, lback = 0;
        ps_seg_prob(seg, &ascr, &lscr, &lback);
        acoustic += ascr;
        int phone = PhoneIndex(ps_seg_word(seg));
        if (phone < 0) phone = PhoneSilence;
        const int32_t start = std::min(sf * SpeechFrameMs + FrameCentreMs, lengthMs);
        const int32_t end = std::min((ef + 1) * SpeechFrameMs + FrameCentreMs, lengthMs);
        if (end <= start) continue;
        std::vector<PhoneSegment>& out = s.phones;
        if (!out.empty() && out.back().phone == PhoneSilence && phone == PhoneSilence)
            out.back().endMs = end;
        else
            out.push_back({phone, start, end});
    }
    if (s.phones.empty()) return;
    // The segments cover the whole sound: from 0 to its end.
    s.phones.front().startMs = 0;
    s.phones.back().endMs = lengthMs;
    for (size_t i = 1; i < s.phones.size(); i++) s.phones[i].startMs = s.phones[i - 1].endMs;
    s.score = acoustic / job->frames;
    s.found = true;
}

static void StepSearch(LipsyncJob* job, const char* name, Search* into, Pass next)
{
    if (job->at == 0) StartSearch(job, name, into);
    const int32_t count = std::min<int32_t>(SearchBlock, job->frames - (int32_t)job->at);
    ps_process_cep(job->ps, job->rows.data() + job->at, count, FALSE, FALSE);
    job->at += count;
    if (job->at < job->frames) return;
    FinishSearch(job);
    job->pass = next;
    job->at = 0;
}

float LipsyncStep(LipsyncJob* job)
{
    switch (job->pass) {
    case PassLevel: StepLevel(job); break;
    case PassFeatures: StepFeatures(job); break;
    case PassAlign: StepSearch(job, "align", &job->align, PassPhones); break;
    case PassPhones: StepSearch(job, "phones", &job->free, PassDone); break;
    case PassDone: break;
    }
    if (job->pass == PassDone) return 1.0f;
    float done = 0;
    for (int p = 0; p < job->pass; p++) done += job->weight[p];
    double share = 0;
    if (job->pass == PassLevel) share = (double)job->at / std::max<int64_t>(1, job->resampler.source.frameCount);
    if (job->pass == PassFeatures) share = (double)job->at / std::max<int64_t>(1, job->resampler.outCount);
    if (job->pass >= PassAlign) share = (double)job->at / std::max<int32_t>(1, job->frames);
    return std::min(0.999f, done + job->weight[job->pass] * (float)share);
}

// [SECTION] Choosing the result

static bool HasSpeech(const std::vector<PhoneSegment>& phones)
{
    for (const PhoneSegment& p : phones)
        if (p.phone != PhoneSilence) return true;
    return false;
}

bool LipsyncEnd(LipsyncJob* job, LipsyncResult* out, char* why, size_t whySize)
{
    std::unique_ptr<LipsyncJob> owned(job);
    if (job->ps) ps_free(job->ps);
    job->ps = nullptr;
    if (!out) return false;
    if (job->pass != PassDone) {
        SayWhy(why, whySize, "the recognizer had not finished");
        return false;
    }
    if (job->failed) {
        SayWhy(why, whySize, "%s", job->failure);
        return false;
    }
    out->lengthMs = job->frames * SpeechFrameMs;
    out->wordsSkipped = job->wordsSkipped;
    out->note[0] = 0;
    out->alignScore = job->align.score;
    out->freeScore = job->free.score;
    const bool aligned = job->align.found && HasSpeech(job->align.phones);
    const bool fits = aligned && job->free.score - job->align.score <= MisfitPerFrame;
    if (job->hasText && fits) {
        out->phones = std::move(job->align.phones);
        out->how = PhonesAligned;
        return true;
    }
    if (job->hasText)
        snprintf(out->note, sizeof out->note, "the text does not fit the sound (%s): the phones are the sound's own",
                 aligned ? "it matches the voice far worse than its own phones do" : "no alignment reaches its end");
    if (!job->free.found || !HasSpeech(job->free.phones)) {
        SayWhy(why, whySize, "no speech found");
        return false;
    }
    out->phones = std::move(job->free.phones);
    out->how = PhonesRecognized;
    return true;
}

bool RunLipsync(const LipsyncRequest& request, LipsyncResult& out, char* why, size_t whySize)
{
    LipsyncJob* job = LipsyncBegin(request, why, whySize);
    if (!job) return false;
    while (LipsyncStep(job) < 1.0f) {
    }
    return LipsyncEnd(job, &out, why, whySize);
}
