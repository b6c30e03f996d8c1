// Row blends of the gdi module: (s * a + d * (255 - a)) / 255 rounded, per channel, four pixels
// at a time where the processor has SSE2 and one at a time elsewhere. Both give the same result.
#pragma once
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

#include "platform/host/gdi/objects.h"

#if defined(__SSE2__)
namespace blend_detail {

// Blends eight 16-bit channels (two pixels) of s over d with the per-channel weights a.
inline __m128i Mix16(__m128i s, __m128i d, __m128i a) {
    const __m128i full = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    __m128i t = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(d, _mm_sub_epi16(full, a))), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Four pixels of s over four of d, with one weight per pixel in a0..a3 (as 16-bit lanes
// [a0 a0 a0 a0 a1 a1 a1 a1] and [a2 .. a3 ..]).
inline __m128i Mix4(__m128i s, __m128i d, __m128i aLow, __m128i aHigh) {
    const __m128i zero = _mm_setzero_si128();
    __m128i low = Mix16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), aLow);
    __m128i high = Mix16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), aHigh);
    return _mm_packus_epi16(low, high);
}

}  // namespace blend_detail
#endif

// dst[i] = src[i] over dst[i] at constant alpha a.
inline void BlendRowConstant(uint32_t* dst, const uint32_t* src, size_t count, uint32_t a) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128i weight = _mm_set1_epi16(static_cast<short>(a));
    for (; i + 4 <= count; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend_detail::Mix4(s, d, weight, weight));
    }
#endif
    for (; i < count; ++i) dst[i] = BlendPixel(src[i], dst[i], a);
}
