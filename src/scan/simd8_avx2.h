// simd8, AVX2: thirty-two bytes in a YMM register.
//
// Include it only where the functions that follow are compiled for AVX2 (scan_kernels.cc). A
// byte of a comparison's result is 0xFF for true and 0 for false. The table lookup looks up
// each byte's half-byte (0 to 15) in a 16-byte table held in both 128-bit lanes.
#ifndef ACTREP_SCAN_SIMD8_AVX2_H_
#define ACTREP_SCAN_SIMD8_AVX2_H_

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace actrep::avx2 {

struct simd8 {
  static constexpr std::size_t kWidth = 32;
  static constexpr bool kHasLookup = true;
  static constexpr bool kCountsBitsFast = true;  // popcnt, tzcnt and blsr come with AVX2

  __m256i v;

  [[gnu::always_inline]] static simd8 load(const char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  [[gnu::always_inline]] static simd8 splat(std::uint8_t b) {
    return {_mm256_set1_epi8(static_cast<char>(b))};
  }
  [[gnu::always_inline]] static simd8 table(const std::uint8_t (&entries)[16]) {
    return {
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)))};
  }
  [[gnu::always_inline]] friend simd8 operator==(simd8 a, simd8 b) {
    return {_mm256_cmpeq_epi8(a.v, b.v)};
  }
  [[gnu::always_inline]] friend simd8 operator&(simd8 a, simd8 b) {
    return {_mm256_and_si256(a.v, b.v)};
  }
  [[gnu::always_inline]] friend simd8 operator|(simd8 a, simd8 b) {
    return {_mm256_or_si256(a.v, b.v)};
  }
  [[gnu::always_inline]] simd8 low_halves() const {
    return {_mm256_and_si256(v, _mm256_set1_epi8(0x0F))};
  }
  [[gnu::always_inline]] simd8 high_halves() const {
    return {_mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F))};
  }
  // Byte i of the result is table[byte i of this], each byte of this being 0 to 15.
  [[gnu::always_inline]] simd8 lookup(simd8 table) const {
    return {_mm256_shuffle_epi8(table.v, v)};
  }
  [[gnu::always_inline]] unsigned to_bitmask() const {
    return static_cast<unsigned>(_mm256_movemask_epi8(v));
  }
  [[gnu::always_inline]] unsigned nonzero_bitmask() const {
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_adds_epu8(v, _mm256_set1_epi8(0x7F))));
  }
};

}  // namespace actrep::avx2

#endif  // ACTREP_SCAN_SIMD8_AVX2_H_
