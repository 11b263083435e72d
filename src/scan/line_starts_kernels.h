// The search for a line's start (line_starts.h), written once for every SimdLevel.
//
// This file has no include guard: line_starts.cc includes it once per level, inside that
// level's namespace, where `simd8` names the level's vector type (stretch_pass_kernels.h lists
// its primitives; this search needs load, splat, == , | and to_bitmask).

constexpr std::size_t kLineStartChunks = 64 / simd8::kWidth;

inline bool is_line_end_byte(char c) { return c == '\r' || c == '\n'; }

std::size_t find_line_start(const char* data, std::size_t size, char before) {
  // Bit 0 of `carry`: the byte before the window is a line end.
  std::uint64_t carry = is_line_end_byte(before) ? 1 : 0;
  std::size_t base = 0;
  for (; base + 64 <= size; base += 64) {
    std::uint64_t ends = 0;
    for (std::size_t c = 0; c < kLineStartChunks; ++c) {
      const simd8 v = simd8::load(data + base + c * simd8::kWidth);
      const simd8 end = (v == simd8::splat('\r')) | (v == simd8::splat('\n'));
      ends |= std::uint64_t{end.to_bitmask()} << (c * simd8::kWidth);
    }
    // A start is a byte that is no line end and follows one.
    const std::uint64_t starts = ((ends << 1) | carry) & ~ends;
    if (starts != 0) return base + static_cast<std::size_t>(std::countr_zero(starts));
    carry = ends >> 63;
  }
  for (; base < size; ++base) {
    const bool end = is_line_end_byte(data[base]);
    if (carry != 0 && !end) return base;
    carry = end ? 1 : 0;
  }
  return size;
}
