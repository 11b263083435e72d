// simd8, SSE2: sixteen bytes in an XMM register, on every x86-64 processor.
//
// A byte of a comparison's result is 0xFF for true and 0 for false. SSE2 has no byte shuffle,
// so this level has no table lookup.
#ifndef ACTREP_SCAN_SIMD8_SSE2_H_
#define ACTREP_SCAN_SIMD8_SSE2_H_

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace actrep::sse2 {

struct simd8 {
  static constexpr std::size_t kWidth = 16;
  static constexpr bool kHasLookup = false;
  static constexpr bool kCountsBitsFast = false;  // no popcnt in every x86-64

  __m128i v;

  [[gnu::always_inline]] static simd8 load(const char* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  [[gnu::always_inline]] static simd8 splat(std::uint8_t b) {
    return {_mm_set1_epi8(static_cast<char>(b))};
  }
  [[gnu::always_inline]] friend simd8 operator==(simd8 a, simd8 b) {
    return {_mm_cmpeq_epi8(a.v, b.v)};
  }
  [[gnu::always_inline]] friend simd8 operator&(simd8 a, simd8 b) {
    return {_mm_and_si128(a.v, b.v)};
  }
  [[gnu::always_inline]] friend simd8 operator|(simd8 a, simd8 b) {
    return {_mm_or_si128(a.v, b.v)};
  }
  [[gnu::always_inline]] unsigned to_bitmask() const {
    return static_cast<unsigned>(_mm_movemask_epi8(v));
  }
  // Adding 127 with saturation sets a byte's top bit exactly when it is not 0.
  [[gnu::always_inline]] unsigned nonzero_bitmask() const {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_adds_epu8(v, _mm_set1_epi8(0x7F))));
  }
};

}  // namespace actrep::sse2

#endif  // ACTREP_SCAN_SIMD8_SSE2_H_
