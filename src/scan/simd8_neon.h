// simd8, NEON: sixteen bytes in a Q register, on every aarch64 processor.
//
// A byte of a comparison's result is 0xFF for true and 0 for false. NEON has no byte mask
// instruction: to_bitmask weighs each byte with its bit and adds each half's weights.
#ifndef ACTREP_SCAN_SIMD8_NEON_H_
#define ACTREP_SCAN_SIMD8_NEON_H_

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace actrep::neon {

struct simd8 {
  static constexpr std::size_t kWidth = 16;
  static constexpr bool kHasLookup = true;
  static constexpr bool kCountsBitsFast = true;

  uint8x16_t v;

  [[gnu::always_inline]] static simd8 load(const char* p) {
    return {vld1q_u8(reinterpret_cast<const std::uint8_t*>(p))};
  }
  [[gnu::always_inline]] static simd8 splat(std::uint8_t b) { return {vdupq_n_u8(b)}; }
  [[gnu::always_inline]] static simd8 table(const std::uint8_t (&entries)[16]) {
    return {vld1q_u8(entries)};
  }
  [[gnu::always_inline]] friend simd8 operator==(simd8 a, simd8 b) { return {vceqq_u8(a.v, b.v)}; }
  [[gnu::always_inline]] friend simd8 operator&(simd8 a, simd8 b) { return {vandq_u8(a.v, b.v)}; }
  [[gnu::always_inline]] friend simd8 operator|(simd8 a, simd8 b) { return {vorrq_u8(a.v, b.v)}; }
  [[gnu::always_inline]] simd8 low_halves() const { return {vandq_u8(v, vdupq_n_u8(0x0F))}; }
  [[gnu::always_inline]] simd8 high_halves() const { return {vshrq_n_u8(v, 4)}; }
  [[gnu::always_inline]] simd8 lookup(simd8 table) const { return {vqtbl1q_u8(table.v, v)}; }
  // Bit i for each byte i of `set` that is 0xFF (each being 0xFF or 0).
  [[gnu::always_inline]] static unsigned bits_of(uint8x16_t set) {
    static constexpr std::uint8_t kWeights[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                  1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weighed = vandq_u8(set, vld1q_u8(kWeights));
    return vaddv_u8(vget_low_u8(weighed)) | unsigned{vaddv_u8(vget_high_u8(weighed))} << 8;
  }
  [[gnu::always_inline]] unsigned to_bitmask() const {
    return bits_of(vtstq_u8(v, vdupq_n_u8(0x80)));
  }
  [[gnu::always_inline]] unsigned nonzero_bitmask() const { return bits_of(vtstq_u8(v, v)); }
};

}  // namespace actrep::neon

#endif  // ACTREP_SCAN_SIMD8_NEON_H_
