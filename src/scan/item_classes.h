// Item classes: the bytes of a 64-byte window that matter for splitting it into items.
//
// The splitter (item_splitter.h) needs to know, for each window of a stretch, where its
// separators (comma, CR, LF), its quotation marks and its spaces are, as bit masks (bit i for
// byte i). The helpers here compute them from bytes that are already loaded, one per SIMD
// level, so that a pass over the bytes made for another purpose (the keyword matcher's) can
// fill the splitter's masks on the way instead of loading every byte a second time.
#ifndef ACTREP_SCAN_ITEM_CLASSES_H_
#define ACTREP_SCAN_ITEM_CLASSES_H_

#include <cstddef>
#include <cstdint>

#include "scan/simd_level.h"

#if ACTREP_X86_64_SIMD
#include <immintrin.h>
#endif

namespace actrep {

// Where the masks of a stretch's windows go: one entry per window in each array.
struct ItemClassMasks {
  std::uint64_t* separators;
  std::uint64_t* quotes;
  std::uint64_t* spaces;
};

// The bits of a window's mask that stand for its first `valid` bytes.
inline std::uint64_t valid_bits(std::size_t valid) {
  return valid >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
}

// The masks of the window at `bytes`, of which `valid` (1 to 64) are data.
inline void store_item_classes(const char* bytes, std::size_t valid, ItemClassMasks out,
                               std::size_t window) {
  std::uint64_t s = 0;
  std::uint64_t q = 0;
  std::uint64_t p = 0;
  for (std::size_t i = 0; i < valid; ++i) {
    const char c = bytes[i];
    s |= std::uint64_t{c == ',' || c == '\r' || c == '\n'} << i;
    q |= std::uint64_t{c == '"'} << i;
    p |= std::uint64_t{c == ' '} << i;
  }
  out.separators[window] = s;
  out.quotes[window] = q;
  out.spaces[window] = p;
}

#if ACTREP_X86_64_SIMD

inline std::uint64_t mask_sse2(__m128i bytes, int part) {
  return std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(bytes))) << (16 * part);
}

// The same from the window's four 16-byte parts; `valid` is valid_bits() of the window.
inline void store_item_classes_sse2(const __m128i (&parts)[4], std::uint64_t valid,
                                    ItemClassMasks out, std::size_t window) {
  std::uint64_t s = 0;
  std::uint64_t q = 0;
  std::uint64_t p = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i v = parts[part];
    const __m128i sep = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
        _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    s |= mask_sse2(sep, part);
    q |= mask_sse2(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), part);
    p |= mask_sse2(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), part);
  }
  out.separators[window] = s & valid;
  out.quotes[window] = q & valid;
  out.spaces[window] = p & valid;
}

__attribute__((target("avx2"), always_inline)) inline std::uint64_t mask_avx2(__m256i lo,
                                                                              __m256i hi) {
  return static_cast<unsigned>(_mm256_movemask_epi8(lo)) |
         std::uint64_t(static_cast<unsigned>(_mm256_movemask_epi8(hi))) << 32;
}

// With AVX2 the classes come from two 16-entry tables, one indexed by a byte's low half and
// one by its high half: a class's bit is in both entries only for the class's own bytes. So
// they cost two lookups of the half-bytes that the keyword matcher computes anyway, and only
// two constants where comparisons would need five.
namespace item_class_bits {
inline constexpr std::uint8_t kComma = 0x80;
inline constexpr std::uint8_t kLineEnd = 0x40;  // CR or LF
inline constexpr std::uint8_t kQuote = 0x20;
inline constexpr std::uint8_t kSpace = 0x10;
}  // namespace item_class_bits

struct ItemClassTables {
  alignas(16) std::uint8_t low[16];
  alignas(16) std::uint8_t high[16];
};
constexpr ItemClassTables make_item_class_tables() {
  using namespace item_class_bits;
  ItemClassTables t{};
  const struct {
    char byte;
    std::uint8_t bit;
  } classes[] = {{',', kComma}, {'\r', kLineEnd}, {'\n', kLineEnd}, {'"', kQuote}, {' ', kSpace}};
  for (const auto& c : classes) {
    t.low[c.byte & 15] |= c.bit;
    t.high[c.byte >> 4] |= c.bit;
  }
  return t;
}
inline constexpr ItemClassTables kItemClassTables = make_item_class_tables();

// No byte but a class's own has the class's bit in both of its entries.
constexpr bool item_class_tables_are_exact() {
  using namespace item_class_bits;
  for (int b = 0; b < 256; ++b) {
    const int bits = kItemClassTables.low[b & 15] & kItemClassTables.high[b >> 4];
    const int expected = (b == ',' ? kComma : 0) | (b == '\r' || b == '\n' ? kLineEnd : 0) |
                         (b == '"' ? kQuote : 0) | (b == ' ' ? kSpace : 0);
    if (bits != expected) return false;
  }
  return true;
}
static_assert(item_class_tables_are_exact());

// The class bits of 32 bytes, from the low and high halves of the bytes (each 0 to 15); the
// tables are kItemClassTables (or tables with more bits besides) broadcast to both lanes.
__attribute__((target("avx2"), always_inline)) inline __m256i item_class_bits_avx2(
    __m256i low, __m256i high, __m256i low_table, __m256i high_table) {
  return _mm256_and_si256(_mm256_shuffle_epi8(low_table, low),
                          _mm256_shuffle_epi8(high_table, high));
}

// The masks of 32 bytes, from their class bits: each class's bit moved to the top of its
// byte, where the byte mask takes it from.
struct ItemClasses32 {
  std::uint32_t separators;
  std::uint32_t quotes;
  std::uint32_t spaces;
};
__attribute__((target("avx2"), always_inline)) inline ItemClasses32 item_classes_avx2(
    __m256i bits) {
  // (No lambda here: it would not share the function's target.)
  return {static_cast<std::uint32_t>(
              _mm256_movemask_epi8(_mm256_or_si256(bits, _mm256_slli_epi16(bits, 1)))),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(bits, 2))),
          static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_slli_epi16(bits, 3)))};
}

// Stores the masks of a window from those of its two halves.
inline void store_item_classes(ItemClasses32 lo, ItemClasses32 hi, std::uint64_t valid,
                               ItemClassMasks out, std::size_t window) {
  out.separators[window] = (lo.separators | std::uint64_t{hi.separators} << 32) & valid;
  out.quotes[window] = (lo.quotes | std::uint64_t{hi.quotes} << 32) & valid;
  out.spaces[window] = (lo.spaces | std::uint64_t{hi.spaces} << 32) & valid;
}

__attribute__((target("avx2"), always_inline)) inline __m256i item_class_table_avx2(
    const std::uint8_t (&table)[16]) {
  return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

#endif  // ACTREP_X86_64_SIMD

}  // namespace actrep

#endif  // ACTREP_SCAN_ITEM_CLASSES_H_
