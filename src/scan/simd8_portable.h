// simd8, portable: eight bytes in a 64-bit word, for processors without vector code the scan
// knows.
//
// The primitives of the scan's vector type (listed in stretch_pass_kernels.h) by word arithmetic: a
// byte of a result stands for true when its top bit is set, the other seven bits being 0.
#ifndef ACTREP_SCAN_SIMD8_PORTABLE_H_
#define ACTREP_SCAN_SIMD8_PORTABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace actrep::portable {

struct simd8 {
  static constexpr std::size_t kWidth = 8;
  static constexpr bool kHasLookup = false;  // no table lookup by half-byte
  static constexpr bool kCountsBitsFast = false;

  std::uint64_t v;

  static constexpr std::uint64_t kOnes = 0x0101010101010101;
  static constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  static constexpr std::uint64_t kTops = 0x8080808080808080;

  [[gnu::always_inline]] static simd8 load(const char* p) {
    simd8 r;
    std::memcpy(&r.v, p, 8);  // byte i of memory is byte i of the word on little-endian
    return r;
  }
  [[gnu::always_inline]] static simd8 splat(std::uint8_t b) { return {kOnes * b}; }

  // A byte's top bit is set exactly when the byte is not 0: the low seven bits carry into the
  // top bit unless they are all 0, and the byte's own top bit is or'ed in.
  [[gnu::always_inline]] static std::uint64_t nonzero_tops(std::uint64_t x) {
    return (((x & kLow7) + kLow7) | x) & kTops;
  }
  [[gnu::always_inline]] friend simd8 operator==(simd8 a, simd8 b) {
    return {nonzero_tops(a.v ^ b.v) ^ kTops};
  }
  [[gnu::always_inline]] friend simd8 operator&(simd8 a, simd8 b) { return {a.v & b.v}; }
  [[gnu::always_inline]] friend simd8 operator|(simd8 a, simd8 b) { return {a.v | b.v}; }

  // Bit i for byte i's top bit. The multiplier sends the top bit of byte i, moved to bit 8i,
  // to bit 56 + i, with no two partial products on one bit, so nothing carries.
  [[gnu::always_inline]] unsigned to_bitmask() const {
    return static_cast<unsigned>(((v >> 7) & kOnes) * 0x0102040810204080 >> 56);
  }
  // Bit i for byte i not 0.
  [[gnu::always_inline]] unsigned nonzero_bitmask() const {
    return simd8{nonzero_tops(v)}.to_bitmask();
  }
};

}  // namespace actrep::portable

#endif  // ACTREP_SCAN_SIMD8_PORTABLE_H_
