/*
 * Swaps the four bytes of each 32-bit word from one buffer to another, picking the fastest path
 * the processor offers. On x86 with SSE2 the words go four at a time, through one SSSE3 byte
 * shuffle when the CPU has it, otherwise through 16-bit half swaps and shifts. A plain loop then
 * swaps whatever words are left, or all of them on other machines. For example, 10 words run as 8
 * vector words and 2 plain ones.
 */
#include "formats/byte_order.h"

#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#include <immintrin.h>
#define TAVRIN_X86 1
#endif

bool HaveByteShuffle()
{
#if defined(__SSSE3__)
    return true;
#elif defined(TAVRIN_X86)
    // The CPU is asked once; the static keeps the answer for later calls.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
#else
    return false;
#endif
}

#if defined(TAVRIN_X86)
// The target attribute lets this one function use SSSE3 without the whole file needing it. It
// returns how many words it swapped, always a multiple of four, so the caller's plain loop can
// finish the rest.
__attribute__((target("ssse3"))) static size_t SwapWithShuffle(const uint8_t* from, uint8_t* to, size_t words)
{
    // Each group of four bytes is reversed within its 32-bit lane.
    const __m128i order = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    size_t i = 0;
    for (; i + 4 <= words; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), _mm_shuffle_epi8(v, order));
    }
    return i;
}
#endif

void SwapWordBytes(const void* in, void* out, size_t words)
{
    const uint8_t* from = static_cast<const uint8_t*>(in);
    uint8_t* to = static_cast<uint8_t*>(out);
    size_t i = 0;
#if defined(TAVRIN_X86)
    if (HaveByteShuffle()) {
        i = SwapWithShuffle(from, to, words);
    } else {
        // Four words at a time: swap the halves of each word, then the bytes
        // of each half.
        for (; i + 4 <= words; i += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xb1), 0xb1);
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), v);
        }
    }
#endif
    // memcpy reads and writes words that may not be aligned.
    for (; i < words; i++) {
        uint32_t w;
        memcpy(&w, from + 4 * i, 4);
        w = __builtin_bswap32(w);
        memcpy(to + 4 * i, &w, 4);
    }
}
