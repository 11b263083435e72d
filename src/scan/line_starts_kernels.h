// The search for a line's start (line_starts.h), written once for every SimdLevel.
//
// This file has no include guard: scan_kernels.cc includes it once per level, inside that
// level's namespace, where `simd8` names the level's vector type (stretch_pass_kernels.h lists
// its primitives; this search needs load, splat, ==, | and to_bitmask).

constexpr std::size_t kLineStartVectors = 64 / simd8::kWidth;
// Stretches of this many bytes without a line end, most of a log without line ends, are passed
// over with one test each.
constexpr std::size_t kLineStartSkip = 256;

inline bool is_line_end_byte(char c) { return c == '\r' || c == '\n'; }

[[gnu::always_inline]] inline simd8 line_ends_of(simd8 v) {
  return (v == simd8::splat('\r')) | (v == simd8::splat('\n'));
}

// The first start in the 64 bytes at p, as an offset from p, or 64 when there is none; `carry`
// (bit 0: the byte before p is a line end) then becomes that of the byte after them.
[[gnu::always_inline]] inline std::size_t line_start_in_window(const char* p,
                                                               std::uint64_t& carry) {
  std::uint64_t ends = 0;
  for (std::size_t c = 0; c < kLineStartVectors; ++c) {
    ends |= std::uint64_t{line_ends_of(simd8::load(p + c * simd8::kWidth)).to_bitmask()}
            << (c * simd8::kWidth);
  }
  // A start is a byte that is no line end and follows one.
  const std::uint64_t starts = ((ends << 1) | carry) & ~ends;
  carry = ends >> 63;
  return starts != 0 ? static_cast<std::size_t>(std::countr_zero(starts)) : 64;
}

std::size_t find_line_start(const char* data, std::size_t size, char before) {
  std::uint64_t carry = is_line_end_byte(before) ? 1 : 0;
  std::size_t base = 0;
  while (base + kLineStartSkip <= size) {
    simd8 any = simd8::splat(0);
    for (std::size_t c = 0; c < kLineStartSkip / simd8::kWidth; ++c) {
      any = any | line_ends_of(simd8::load(data + base + c * simd8::kWidth));
    }
    if (any.to_bitmask() == 0) {
      if (carry != 0) return base;
      base += kLineStartSkip;
      continue;
    }
    for (const std::size_t end = base + kLineStartSkip; base < end; base += 64) {
      const std::size_t start = line_start_in_window(data + base, carry);
      if (start < 64) return base + start;
    }
  }
  for (; base + 64 <= size; base += 64) {
    const std::size_t start = line_start_in_window(data + base, carry);
    if (start < 64) return base + start;
  }
  for (; base < size; ++base) {
    const bool end = is_line_end_byte(data[base]);
    if (carry != 0 && !end) return base;
    carry = end ? 1 : 0;
  }
  return size;
}
