// Big-endian 32-bit words (the floats of LWOB point data) to native ones and
// back: the same swap of each word's four bytes either way.
#pragma once

#include <cstddef>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the byte swaps assume a little-endian machine");

// Swaps the bytes of each of words 32-bit words from in to out (which may be
// the same place, but must not overlap otherwise).
void SwapWordBytes(const void* in, void* out, size_t words);

// SwapWordBytes for float data that also says whether every swapped word is
// a finite float (none an infinity or a NaN), at next to no extra cost.
bool SwapFloatsAllFinite(const void* in, void* out, size_t words);

// Whether this processor has SSSE3 (its byte shuffle does a swap in one
// step); the loops that use it fall back to SSE2 without it.
bool HaveByteShuffle();
