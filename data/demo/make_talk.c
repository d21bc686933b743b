/* Makes the demo's spoken line, talk.wav, with espeak-ng, and prints when
 * each of its phonemes starts, as espeak-ng reports them while it speaks.
 * The phoneme keys of the demo scene (src/core/formats/demo_files.cpp) were
 * taken from that list.
 *
 *   cc -O2 make_talk.c -o make_talk -lespeak-ng && ./make_talk > phonemes.txt
 *
 * Needs the espeak-ng library and its headers (libespeak-ng-dev). */
#include <espeak-ng/speak_lib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char line[] = "Hello there, my name is Tavrin. I can talk!";

static short* samples;
static size_t count, room;

static int Collect(short* wav, int n, espeak_EVENT* events)
{
    if (wav && n > 0) {
        if (count + (size_t)n > room) {
            room = (count + (size_t)n) * 2;
            samples = realloc(samples, room * sizeof *samples);
        }
        memcpy(samples + count, wav, (size_t)n * sizeof *wav);
        count += (size_t)n;
    }
    for (; events && events->type != espeakEVENT_LIST_TERMINATED; events++)
        if (events->type == espeakEVENT_PHONEME)
            printf("%6d ms  %.8s\n", events->audio_position, events->id.string);
    return 0;
}

static void Put(FILE* f, unsigned v, int bytes)
{
    for (int i = 0; i < bytes; i++) fputc((v >> (8 * i)) & 255, f);
}

int main(void)
{
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, NULL, espeakINITIALIZE_PHONEME_EVENTS);
    if (rate <= 0) return 1;
    espeak_SetVoiceByName("en-us");
    espeak_SetParameter(espeakRATE, 150, 0);
    espeak_SetSynthCallback(Collect);
    espeak_Synth(line, sizeof line, 0, POS_CHARACTER, 0, espeakCHARS_AUTO, NULL, NULL);
    espeak_Synchronize();
    FILE* f = fopen("talk.wav", "wb");
    if (!f) return 1;
    const unsigned data = (unsigned)(count * 2);
    fwrite("RIFF", 1, 4, f); Put(f, 36 + data, 4); fwrite("WAVEfmt ", 1, 8, f);
    Put(f, 16, 4); Put(f, 1, 2); Put(f, 1, 2); Put(f, (unsigned)rate, 4); Put(f, (unsigned)rate * 2, 4);
    Put(f, 2, 2); Put(f, 16, 2); fwrite("data", 1, 4, f); Put(f, data, 4);
    for (size_t i = 0; i < count; i++) Put(f, (unsigned short)samples[i], 2);
    fclose(f);
    fprintf(stderr, "talk.wav: %zu samples at %d Hz, %.3f s\n", count, rate, (double)count / rate);
    return 0;
}
