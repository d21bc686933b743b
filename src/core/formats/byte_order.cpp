#include "core/formats/byte_order.h"

#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#include <cpuid.h>
#include <immintrin.h>
#define TAVRIN_X86 1
#endif

bool HaveByteShuffle()
{
#if defined(__SSSE3__)
    return true;
#elif defined(TAVRIN_X86)
    // Asked of cpuid itself: the compiler's processor tables would be filled
    // at the start of every process, a dozen cpuid instructions (in a virtual
    // machine each one a trip to the host), whether or not a file is read.
    static const bool have = [] {
        unsigned a, b, c, d;
        return __get_cpuid(1, &a, &b, &c, &d) && (c & bit_SSSE3) != 0;
    }();
    return have;
#else
    return false;
#endif
}

// A word read as a native float is an infinity or a NaN when all its
// exponent bits are set.
static const uint32_t FloatExponent = 0x7f800000;

#if defined(TAVRIN_X86)
// With Check, also ors into *odd the lanes whose swapped word is no finite
// float: three more operations on a value already in a register, so the
// check costs no pass over memory of its own.
template <bool Check>
__attribute__((target("ssse3"))) static size_t SwapWithShuffle(const uint8_t* from, uint8_t* to, size_t words,
                                                               __m128i* odd)
{
    const __m128i order = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m128i exponent = _mm_set1_epi32((int)FloatExponent);
    __m128i seen = _mm_setzero_si128();   // kept in a register: the stores may alias *odd
    size_t i = 0;
    for (; i + 4 <= words; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
        const __m128i w = _mm_shuffle_epi8(v, order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), w);
        if (Check) seen = _mm_or_si128(seen, _mm_cmpeq_epi32(_mm_and_si128(w, exponent), exponent));
    }
    *odd = seen;
    return i;
}
#endif

// The swap; with Check, returns whether every swapped word is a finite float.
template <bool Check>
static bool Swap(const void* in, void* out, size_t words)
{
    const uint8_t* from = static_cast<const uint8_t*>(in);
    uint8_t* to = static_cast<uint8_t*>(out);
    size_t i = 0;
    bool finite = true;
#if defined(TAVRIN_X86)
    const __m128i exponent = _mm_set1_epi32((int)FloatExponent);
    __m128i odd = _mm_setzero_si128();
    if (HaveByteShuffle()) {
        i = SwapWithShuffle<Check>(from, to, words, &odd);
    } else {
        // Four words at a time: swap the halves of each word, then the bytes
        // of each half.
        for (; i + 4 <= words; i += 4) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
            v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xb1), 0xb1);
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), v);
            if (Check) odd = _mm_or_si128(odd, _mm_cmpeq_epi32(_mm_and_si128(v, exponent), exponent));
        }
    }
    if (Check) finite = _mm_movemask_epi8(odd) == 0;
#endif
    for (; i < words; i++) {
        uint32_t w;
        memcpy(&w, from + 4 * i, 4);
        w = __builtin_bswap32(w);
        memcpy(to + 4 * i, &w, 4);
        if (Check) finite &= (w & FloatExponent) != FloatExponent;
    }
    return finite;
}

void SwapWordBytes(const void* in, void* out, size_t words) { Swap<false>(in, out, words); }

bool SwapFloatsAllFinite(const void* in, void* out, size_t words) { return Swap<true>(in, out, words); }
