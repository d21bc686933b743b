// Big-endian 32-bit words (the floats of LWOB point data) to native ones and
// back: the same swap of each word's four bytes either way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the byte swaps assume a little-endian machine");

// Swaps the bytes of words 32-bit words from in to out (which may be the same
// place, but must not overlap otherwise).
inline void SwapWordBytes(const void* in, void* out, size_t words)
{
    const uint8_t* from = static_cast<const uint8_t*>(in);
    uint8_t* to = static_cast<uint8_t*>(out);
    size_t i = 0;
#if defined(__SSE2__)
    // Four words at a time: swap the halves of each word, then the bytes of
    // each half.
    for (; i + 4 <= words; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xb1), 0xb1);
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), v);
    }
#endif
    for (; i < words; i++) {
        uint32_t w;
        memcpy(&w, from + 4 * i, 4);
        w = __builtin_bswap32(w);
        memcpy(to + 4 * i, &w, 4);
    }
}
