// The pass over a stretch's bytes (stretch_pass.h), written once for every SimdLevel.
//
// This file has no include guard: scan_kernels.cc includes it once per level, inside that
// level's namespace, where the functions are compiled for the level's instructions and
// `simd8` names the level's vector type: the small vector type that the pass is written
// against. Each level supplies only these primitives of it:
//
// clang-format off
//   kWidth                      bytes in one simd8 (8, 16 or 32)
//   load(p), splat(b)           kWidth bytes from memory (unaligned); one byte in each place
//   a == b                      per byte: true or false
//   a & b, a | b                per bit
//   to_bitmask()                bit i for byte i true (its top bit set)
//   nonzero_bitmask()           bit i for byte i not 0
//   kHasLookup                  whether the level has a byte shuffle, and with it:
//   table(t)                    a 16-byte table
//   low_halves(), high_halves() each byte's low or high half (0 to 15)
//   lookup(t)                   byte i replaced by t[byte i]
//   kCountsBitsFast             whether counting and finding set bits take one instruction
// clang-format on
//
// The levels: portable (simd8_portable.h, a 64-bit word), SSE2 (simd8_sse2.h), AVX2
// (simd8_avx2.h) and NEON (simd8_neon.h). A window is 64 bytes, 64 / kWidth simd8 of it; each
// step makes 64-bit masks of it. The keyword filter is the one place where the levels differ
// in more than their primitives: with a byte shuffle it is the fingerprint of the first three
// bytes, without one the comparison of the first two with each keyword's (keyword_matcher.h).

constexpr std::size_t kVectors = 64 / simd8::kWidth;

// The 64 bytes of a window as loaded.
struct Window {
  simd8 vector[kVectors];
};

[[gnu::always_inline]] inline Window load_window(const char* p) {
  Window w;
  for (std::size_t c = 0; c < kVectors; ++c) w.vector[c] = simd8::load(p + c * simd8::kWidth);
  return w;
}

// The mask of a window from one simd8 of per-byte truths for each part of it.
[[gnu::always_inline]] inline std::uint64_t window_bitmask(const simd8 (&parts)[kVectors]) {
  std::uint64_t bits = 0;
  for (std::size_t c = 0; c < kVectors; ++c) {
    bits |= std::uint64_t{parts[c].to_bitmask()} << (c * simd8::kWidth);
  }
  return bits;
}

// The byte classes of a window: its separators (comma, CR, LF), quotation marks and spaces.
[[gnu::always_inline]] inline ItemClasses classify_window(const Window& w) {
  simd8 separators[kVectors];
  simd8 quotes[kVectors];
  simd8 spaces[kVectors];
  for (std::size_t c = 0; c < kVectors; ++c) {
    const simd8 v = w.vector[c];
    separators[c] =
        (v == simd8::splat(',')) | (v == simd8::splat('\r')) | (v == simd8::splat('\n'));
    quotes[c] = v == simd8::splat('"');
    spaces[c] = v == simd8::splat(' ');
  }
  return {window_bitmask(separators), window_bitmask(quotes), window_bitmask(spaces)};
}

// The constants of the keyword filter, made once a stretch.
template <typename V, bool kLookup = V::kHasLookup>
struct FilterConstants;

template <typename V>
struct FilterConstants<V, true> {
  V fingerprint[5];
  FilterConstants() {
    for (int i = 0; i < 5; ++i) fingerprint[i] = V::table(keyword_tables::kFingerprint.tables[i]);
  }
  // Nonzero where some bucket of keywords may begin: the fingerprint of the bytes at each
  // position (at), one after (next) and two after (next2).
  [[gnu::always_inline]] V filter(V at, V next, V next2) const {
    return at.low_halves().lookup(fingerprint[0]) & at.high_halves().lookup(fingerprint[1]) &
           next.low_halves().lookup(fingerprint[2]) & next.high_halves().lookup(fingerprint[3]) &
           next2.low_halves().lookup(fingerprint[4]);
  }
  static constexpr bool kReadsSecondNext = true;
  static constexpr bool kGivesTruths = false;  // bucket bits, not true or false
};

template <typename V>
struct FilterConstants<V, false> {
  V first[keyword_tables::kPairs.count];
  V second[keyword_tables::kPairs.count];
  FilterConstants() {
    for (std::size_t i = 0; i < keyword_tables::kPairs.count; ++i) {
      first[i] = V::splat(static_cast<std::uint8_t>(keyword_tables::kPairs.pair[i][0]));
      second[i] = V::splat(static_cast<std::uint8_t>(keyword_tables::kPairs.pair[i][1]));
    }
  }
  // True where a keyword's first two bytes stand.
  [[gnu::always_inline]] V filter(V at, V next, V) const {
    V any = (at == first[0]) & (next == second[0]);
    for (std::size_t i = 1; i < keyword_tables::kPairs.count; ++i) {
      any = any | ((at == first[i]) & (next == second[i]));
    }
    return any;
  }
  static constexpr bool kReadsSecondNext = false;
  static constexpr bool kGivesTruths = true;
};

using Filter = FilterConstants<simd8>;

// Where runs of hyphens begin in a window, given its hyphens and the previous window's: only
// there can fourteen hyphens begin a hit, and a longer run gives one hit, not several.
[[gnu::always_inline]] inline std::uint64_t run_starts(std::uint64_t hyphens,
                                                       std::uint64_t previous) {
  return hyphens & ~(hyphens << 1 | previous >> 63);
}

// The keyword candidates of the window at p as a mask: where the filter lets a keyword
// through, and where a run of hyphens begins. The bytes one and two after each byte are loaded
// again at those offsets, which costs less than moving the window's bytes. `hyphens` holds
// the previous window's hyphens (none before a stretch's first window, since no byte before
// the stretch may be read) and is given this window's.
[[gnu::always_inline]] inline std::uint64_t keyword_candidates_of_window(const Filter& filter,
                                                                         const Window& w,
                                                                         const char* p,
                                                                         std::uint64_t& hyphens) {
  simd8 is_hyphen[kVectors];
  std::uint64_t filtered = 0;
  for (std::size_t c = 0; c < kVectors; ++c) {
    const char* q = p + c * simd8::kWidth;
    const simd8 next2 = Filter::kReadsSecondNext ? simd8::load(q + 2) : w.vector[c];
    const simd8 passed = filter.filter(w.vector[c], simd8::load(q + 1), next2);
    const unsigned mask = Filter::kGivesTruths ? passed.to_bitmask() : passed.nonzero_bitmask();
    filtered |= std::uint64_t{mask} << (c * simd8::kWidth);
    is_hyphen[c] = w.vector[c] == simd8::splat('-');
  }
  const std::uint64_t previous = hyphens;
  hyphens = window_bitmask(is_hyphen);
  return filtered | run_starts(hyphens, previous);
}

// Writes the position of each bit of `bits` (a window's candidates, from `base` on) to `out`,
// and returns how many.
[[gnu::always_inline]] inline std::size_t write_positions(std::uint64_t bits, std::size_t base,
                                                          std::uint32_t* out) {
  std::size_t count = 0;
  while (bits != 0) {
    out[count++] = static_cast<std::uint32_t>(base + std::countr_zero(bits));
    bits &= bits - 1;
  }
  return count;
}

// Appends the positions of `bits` to out[count, ...) and returns the new count. Where finding
// and counting set bits take one instruction each, four are written without a loop for the
// usual case of a few, whether or not there are four, and only as many as there are are kept.
[[gnu::always_inline]] inline std::size_t add_positions(std::uint64_t bits, std::size_t base,
                                                        std::uint32_t* out, std::size_t count) {
  if constexpr (simd8::kCountsBitsFast) {
    const auto n = static_cast<std::size_t>(std::popcount(bits));
    std::uint32_t* next = out + count;
    for (int i = 0; i < 4; ++i) {
      next[i] = static_cast<std::uint32_t>(base + std::countr_zero(bits));
      bits &= bits - 1;
    }
    if (n > 4) {
      // A window of many, as in a log dense with keywords: eight more the same way.
      for (int i = 4; i < 12; ++i) {
        next[i] = static_cast<std::uint32_t>(base + std::countr_zero(bits));
        bits &= bits - 1;
      }
      if (n > 12) write_positions(bits, base, next + 12);
    }
    return count + n;
  } else {
    return count + write_positions(bits, base, out + count);
  }
}

// What the pass computes of each window.
enum class PassOutput { candidates, classes, both };

// With both, the window's mask of candidates is stored too (in `windows`), for the crediting.
template <PassOutput kOutput>
[[gnu::always_inline]] inline std::size_t pass_window(const Filter& filter, const char* p,
                                                      std::size_t base, std::uint64_t valid,
                                                      std::uint32_t* positions, std::size_t count,
                                                      std::uint64_t& hyphens,
                                                      ItemClassMasks classes,
                                                      std::uint64_t* windows) {
  const Window w = load_window(p);
  if constexpr (kOutput != PassOutput::candidates) {
    store_item_classes(classify_window(w), valid, classes, base / 64);
  }
  if constexpr (kOutput != PassOutput::classes) {
    const std::uint64_t candidates = keyword_candidates_of_window(filter, w, p, hyphens) & valid;
    if constexpr (kOutput == PassOutput::both) windows[base / 64] = candidates;
    count = add_positions(candidates, base, positions, count);
  }
  return count;
}

template <PassOutput kOutput>
[[gnu::always_inline]] inline std::size_t pass_stretch(const char* data, std::size_t size,
                                                       std::uint32_t* positions,
                                                       ItemClassMasks classes,
                                                       std::uint64_t* windows) {
  const Filter filter;
  std::uint64_t hyphens = 0;
  std::size_t count = 0;
  std::size_t base = 0;
  for (; base + 64 <= size; base += 64) {
    count = pass_window<kOutput>(filter, data + base, base, ~std::uint64_t{0}, positions, count,
                                 hyphens, classes, windows);
  }
  if (base < size) {
    count = pass_window<kOutput>(filter, data + base, base, valid_bits(size - base), positions,
                                 count, hyphens, classes, windows);
  }
  return count;
}

std::size_t find_candidates_and_classes(const char* data, std::size_t size,
                                        std::uint32_t* positions, ItemClassMasks classes,
                                        std::uint64_t* windows) {
  return pass_stretch<PassOutput::both>(data, size, positions, classes, windows);
}

std::size_t find_keyword_candidates(const char* data, std::size_t size, std::uint32_t* positions) {
  return pass_stretch<PassOutput::candidates>(data, size, positions, {}, nullptr);
}

void classify_stretch(const char* data, std::size_t size, ItemClassMasks classes) {
  pass_stretch<PassOutput::classes>(data, size, nullptr, classes, nullptr);
}
