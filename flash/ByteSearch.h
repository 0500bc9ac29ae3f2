#pragma once

#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvelle {

// Searches of page text that look at sixteen bytes at a time where the processor can: markup and script
// are mostly plain bytes between a few that matter, which a byte-by-byte loop spends its time on.

// The first byte at or after from that is one of Stops (a few bytes), or the text's size.
template <char... Stops>
size_t findAnyOf(std::string_view text, size_t from) {
    const size_t size = text.size();
    size_t i = from;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i hits = (_mm_cmpeq_epi8(bytes, _mm_set1_epi8(Stops)) | ...);
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    while (i < size && ((text[i] != Stops) && ...)) {
        ++i;
    }
    return i;
}

// The first place at or after from where First stands right before Second, or the text's size.
template <char First, char Second>
size_t findPair(std::string_view text, size_t from) {
    const size_t size = text.size();
    size_t i = from;
#if defined(__SSE2__)
    for (; i + 17 <= size; i += 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 1));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi8(first, _mm_set1_epi8(First)),
                                           _mm_cmpeq_epi8(second, _mm_set1_epi8(Second)));
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        }
    }
#endif
    for (; i + 1 < size; ++i) {
        if (text[i] == First && text[i + 1] == Second) {
            return i;
        }
    }
    return size;
}

}  // namespace corvelle
