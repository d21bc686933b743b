// The demo's spoken line, data/demo/talk.wav, built into the program so the
// demo can write it out with the head.
#include "core/formats/demo_files.h"

__asm__(".section .rodata\n"
        ".balign 16\n"
        ".globl demoTalkWavStart\n"
        "demoTalkWavStart:\n"
        ".incbin \"" TAVRIN_DEMO_WAV "\"\n"
        ".globl demoTalkWavEnd\n"
        "demoTalkWavEnd:\n"
        ".previous\n");

extern "C" const uint8_t demoTalkWavStart[];
extern "C" const uint8_t demoTalkWavEnd[];

const uint8_t* DemoTalkWav(size_t* size)
{
    *size = (size_t)(demoTalkWavEnd - demoTalkWavStart);
    return demoTalkWavStart;
}
