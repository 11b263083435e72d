#include "scan/keyword_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "scan/item_classes.h"
#include "support/item_reader.h"

namespace actrep {
namespace {

constexpr std::size_t kRules = keyword_rules.size();

// What the scan relies on: the first rule is the run of hyphens and the second "READY", both
// on calls; no other keyword begins with a hyphen; every keyword is at most 16 bytes and none
// is the start of another; no keyword begins with a space or a tab, and none holds a byte that ends
// an item or the data. Rules 1 to 14 index the hits' 4-bit rule field.
constexpr bool keywords_suit_the_scan() {
  if (kRules > 16) return false;
  if (keyword_rules[kHyphenRule].keyword != std::string_view("--------------")) return false;
  if (keyword_rules[kReadyRule].keyword != std::string_view("READY")) return false;
  if (keyword_rules[kHyphenRule].counter != &EventCounts::calls ||
      keyword_rules[kReadyRule].counter != &EventCounts::calls) {
    return false;
  }
  for (std::size_t r = 0; r < kRules; ++r) {
    const std::string_view k = keyword_rules[r].keyword;
    if (k.empty() || k.size() > 16 || k[0] == ' ' || k[0] == '\t') return false;
    if (r != kHyphenRule && k[0] == '-') return false;
    for (char c : k) {
      if (c == ',' || c == '\r' || c == '\n' || c == '"' || c == 0x1A) return false;
    }
    for (std::size_t other = 0; other < kRules; ++other) {
      if (other != r && keyword_rules[other].keyword.starts_with(k)) return false;
    }
  }
  return true;
}
static_assert(keywords_suit_the_scan());
static_assert(ItemReader::kPadding >= kMatcherReadsPast);

constexpr bool at_most_two_keywords_share_a_first_byte() {
  for (std::size_t b = 0; b < 256; ++b) {
    std::size_t sharing = 0;
    for (const KeywordRule& rule : keyword_rules) {
      sharing += static_cast<unsigned char>(rule.keyword[0]) == b;
    }
    if (sharing > 2) return false;
  }
  return true;
}
static_assert(at_most_two_keywords_share_a_first_byte());
// keyword_at reads 16 bytes from a position.
static_assert(kMatcherReadsPast >= 16);

// Where runs of hyphens begin in a window, given its hyphens and the previous window's: only
// there can fourteen hyphens begin a hit, and a longer run gives one hit, not several.
[[gnu::always_inline]] inline std::uint64_t run_starts(std::uint64_t hyphens,
                                                       std::uint64_t previous) {
  return hyphens & ~(hyphens << 1 | previous >> 63);
}

// Appends the position of each bit of `bits` (a window's candidates) to `out`.
[[gnu::always_inline]] inline std::size_t add_positions(std::uint64_t bits, std::size_t base,
                                                        std::uint32_t* out, std::size_t count) {
  while (bits != 0) {
    out[count++] = static_cast<std::uint32_t>(base + std::countr_zero(bits));
    bits &= bits - 1;
  }
  return count;
}

// Portable: a 65,536-bit table of the keywords' first two bytes filters each position.
constexpr std::array<std::uint64_t, 1024> make_pair_table() {
  std::array<std::uint64_t, 1024> table{};
  for (std::size_t r = 0; r < kRules; ++r) {
    if (r == kHyphenRule) continue;  // found as runs
    const std::string_view k = keyword_rules[r].keyword;
    const unsigned pair = static_cast<unsigned char>(k[0]) | static_cast<unsigned char>(k[1]) << 8;
    table[pair / 64] |= std::uint64_t{1} << (pair % 64);
  }
  return table;
}
constexpr std::array<std::uint64_t, 1024> kPairTable = make_pair_table();

// Each kernel writes the positions of its candidates, in order: those that pass its filter,
// and the first byte of each run of hyphens. Given `classes`, it fills the splitter's masks on
// the way.

std::size_t find_portable(const char* data, std::size_t size, std::uint32_t* positions,
                          ItemClassMasks classes) {
  for (std::size_t base = 0; base < size; base += 64) {
    store_item_classes(data + base, std::min<std::size_t>(size - base, 64), classes, base / 64);
  }
  std::size_t count = 0;
  char previous = 0;
  for (std::size_t pos = 0; pos < size; ++pos) {
    const auto c = static_cast<unsigned char>(data[pos]);
    const unsigned pair = c | static_cast<unsigned char>(data[pos + 1]) << 8;
    const bool run_start = c == '-' && previous != '-';
    if (run_start || (kPairTable[pair / 64] >> (pair % 64) & 1) != 0) {
      positions[count++] = static_cast<std::uint32_t>(pos);
    }
    previous = static_cast<char>(c);
  }
  return count;
}

#if ACTREP_X86_64_SIMD

// SSE2: each position's two bytes compared with each distinct pair that begins a keyword.
struct Pairs {
  std::array<std::array<char, 2>, kRules> pair{};
  std::size_t count = 0;
};
constexpr Pairs make_pairs() {
  Pairs p{};
  for (std::size_t r = 0; r < kRules; ++r) {
    if (r == kHyphenRule) continue;
    const std::array<char, 2> pair = {keyword_rules[r].keyword[0], keyword_rules[r].keyword[1]};
    bool seen = false;
    for (std::size_t i = 0; i < p.count; ++i) seen = seen || p.pair[i] == pair;
    if (!seen) p.pair[p.count++] = pair;
  }
  return p;
}
constexpr Pairs kPairs = make_pairs();

std::size_t find_sse2(const char* data, std::size_t size, std::uint32_t* positions,
                      ItemClassMasks classes) {
  __m128i first[kRules];
  __m128i second[kRules];
  for (std::size_t i = 0; i < kPairs.count; ++i) {
    first[i] = _mm_set1_epi8(kPairs.pair[i][0]);
    second[i] = _mm_set1_epi8(kPairs.pair[i][1]);
  }
  const __m128i hyphen = _mm_set1_epi8('-');
  std::uint64_t previous = 0;
  std::size_t count = 0;
  for (std::size_t base = 0; base < size; base += 64) {
    std::uint64_t candidates = 0;
    std::uint64_t hyphens = 0;
    __m128i parts[4];
    for (int part = 0; part < 4; ++part) {
      const char* p = data + base + 16 * part;
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
      parts[part] = a;
      __m128i any = _mm_setzero_si128();
      for (std::size_t i = 0; i < kPairs.count; ++i) {
        any = _mm_or_si128(
            any, _mm_and_si128(_mm_cmpeq_epi8(a, first[i]), _mm_cmpeq_epi8(b, second[i])));
      }
      candidates |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(any))) << (16 * part);
      hyphens |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, hyphen))))
                 << (16 * part);
    }
    const std::uint64_t valid = valid_bits(size - base);
    store_item_classes_sse2(parts, valid, classes, base / 64);
    count =
        add_positions((candidates | run_starts(hyphens, previous)) & valid, base, positions, count);
    previous = hyphens;
  }
  return count;
}

// AVX2: a Teddy-style fingerprint. Each keyword but the hyphens belongs to one of eight
// buckets; for each of the first three bytes of a keyword, two 16-entry tables, one indexed
// by the byte's low half and one by its high half, hold the bit of every bucket that has a
// keyword with that half there. A position passes when some bucket's bit survives the
// lookups; for the third byte the low half's table alone is looked up, which lets through
// hardly more (1% more candidates on the board's logs) for less work. Buckets pair keywords
// whose bytes share their high halves, so that few byte triples other than the keywords' own
// pass.
constexpr std::array<int, kRules> kBucket = {
    -1,  // "--------------": not in the filter
    0,   // READY
    1,   // downloaded
    2,   // New user
    3,   // message left
    4,   // Zmodem
    2,   // Newsletter
    5,   // EXCEEDED
    5,   // DROPPING
    6,   // Bulletin
    4,   // Ymodem
    7,   // Statistics
    6,   // UPLOADED
    7,   // Comment
    4,   // Xmodem
};

struct Fingerprint {
  // For byte 0, 1 and 2 of a keyword: the low-half table, then the high-half table.
  alignas(16) std::array<std::array<std::uint8_t, 16>, 6> tables{};
};
constexpr Fingerprint make_fingerprint() {
  Fingerprint f{};
  for (std::size_t r = 0; r < kRules; ++r) {
    if (kBucket[r] < 0) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      const auto b = static_cast<unsigned char>(keyword_rules[r].keyword[k]);
      f.tables[2 * k][b & 15] |= static_cast<std::uint8_t>(1 << kBucket[r]);
      f.tables[2 * k + 1][b >> 4] |= static_cast<std::uint8_t>(1 << kBucket[r]);
    }
  }
  return f;
}
constexpr Fingerprint kFingerprint = make_fingerprint();

// The buckets whose keywords may have, at some offset, the byte whose halves are given.
__attribute__((target("avx2"), always_inline)) inline __m256i buckets(__m256i low, __m256i high,
                                                                      __m256i low_table,
                                                                      __m256i high_table) {
  return _mm256_and_si256(_mm256_shuffle_epi8(low_table, low),
                          _mm256_shuffle_epi8(high_table, high));
}

// The positions of a window's candidates without a loop for the usual case of a few: four are
// written whether or not there are four, and only as many as there are are kept.
__attribute__((target("avx2,bmi,popcnt"), always_inline)) inline std::size_t add_positions_avx2(
    std::uint64_t bits, std::size_t base, std::uint32_t* out, std::size_t count) {
  const auto n = static_cast<std::size_t>(_mm_popcnt_u64(bits));
  std::uint32_t* next = out + count;
  const auto at = static_cast<std::uint32_t>(base);
  next[0] = at + static_cast<std::uint32_t>(_tzcnt_u64(bits));
  bits = _blsr_u64(bits);
  next[1] = at + static_cast<std::uint32_t>(_tzcnt_u64(bits));
  bits = _blsr_u64(bits);
  next[2] = at + static_cast<std::uint32_t>(_tzcnt_u64(bits));
  bits = _blsr_u64(bits);
  next[3] = at + static_cast<std::uint32_t>(_tzcnt_u64(bits));
  if (n > 4) add_positions(_blsr_u64(bits), base, next, 4);
  return count + n;
}

// The splitter's class tables with one more bit, for hyphens, so that the lookups that give
// the classes give the hyphens too.
constexpr std::uint8_t kHyphenBit = 0x08;
constexpr ItemClassTables make_class_tables_with_hyphens() {
  ItemClassTables t = kItemClassTables;
  t.low['-' & 15] |= kHyphenBit;
  t.high['-' >> 4] |= kHyphenBit;
  return t;
}
constexpr ItemClassTables kClassTables = make_class_tables_with_hyphens();
constexpr bool hyphen_bit_is_exact() {
  for (int b = 0; b < 256; ++b) {
    const bool set = (kClassTables.low[b & 15] & kClassTables.high[b >> 4] & kHyphenBit) != 0;
    const bool others = (kClassTables.low[b & 15] & kClassTables.high[b >> 4] & ~kHyphenBit) ==
                        (kItemClassTables.low[b & 15] & kItemClassTables.high[b >> 4]);
    if (set != (b == '-') || !others) return false;
  }
  return true;
}
static_assert(hyphen_bit_is_exact() && (kHyphenBit & 0xF0) == 0);

// The constants of the AVX2 kernel, loaded once.
struct Avx2Tables {
  __m256i fingerprint[5];
  __m256i class_low;
  __m256i class_high;
  __m256i nibble;
  __m256i any;  // adding 127 with saturation sets a byte's top bit exactly when it is not 0
  __m256i hyphen;
  __m256i hyphen_bit;
};

// One window of the AVX2 kernel: its candidates and its masks for the splitter. A run of
// hyphens begins at a hyphen that the byte before does not match, which the vector of the
// bytes one before tells, so that the runs' first hyphens join the candidates before the
// byte mask is taken. In the first window of a stretch that vector is the window's own bytes
// moved up by one, with a 0 before the first, since no byte before data[0] may be read.
template <bool kFirst>
__attribute__((target("avx2,bmi,popcnt"), always_inline)) inline std::size_t find_avx2_window(
    const char* p, std::size_t base, std::uint64_t valid, const Avx2Tables& t,
    std::uint32_t* positions, std::size_t count, ItemClassMasks classes) {
  std::uint64_t candidates = 0;
  ItemClasses32 halves[2];
  for (int half = 0; half < 2; ++half) {
    const char* q = p + 32 * half;
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 2));
    const __m256i before = kFirst && half == 0
                               ? _mm256_alignr_epi8(v0, _mm256_permute2x128_si256(v0, v0, 0x08), 15)
                               : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q - 1));
    const __m256i low = _mm256_and_si256(v0, t.nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v0, 4), t.nibble);
    const __m256i bits = item_class_bits_avx2(low, high, t.class_low, t.class_high);
    const __m256i run_starts = _mm256_andnot_si256(_mm256_cmpeq_epi8(before, t.hyphen),
                                                   _mm256_and_si256(bits, t.hyphen_bit));
    const __m256i all = _mm256_or_si256(
        run_starts,
        _mm256_and_si256(
            buckets(low, high, t.fingerprint[0], t.fingerprint[1]),
            _mm256_and_si256(
                buckets(_mm256_and_si256(v1, t.nibble),
                        _mm256_and_si256(_mm256_srli_epi16(v1, 4), t.nibble), t.fingerprint[2],
                        t.fingerprint[3]),
                _mm256_shuffle_epi8(t.fingerprint[4], _mm256_and_si256(v2, t.nibble)))));
    candidates |=
        std::uint64_t(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_adds_epu8(all, t.any))))
        << (32 * half);
    halves[half] = item_classes_avx2(bits);
  }
  store_item_classes(halves[0], halves[1], valid, classes, base / 64);
  return add_positions_avx2(candidates & valid, base, positions, count);
}

// (GCC would gather the four stores of each window's positions into vector shuffles that
// cost more than the stores.)
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-slp-vectorize")))
#endif
__attribute__((target("avx2,bmi,popcnt"))) std::size_t
find_avx2(const char* data, std::size_t size, std::uint32_t* positions, ItemClassMasks classes) {
  Avx2Tables t;
  for (int i = 0; i < 5; ++i) {
    t.fingerprint[i] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(kFingerprint.tables[i].data())));
  }
  t.class_low = item_class_table_avx2(kClassTables.low);
  t.class_high = item_class_table_avx2(kClassTables.high);
  t.nibble = _mm256_set1_epi8(0x0F);
  t.any = _mm256_set1_epi8(0x7F);
  t.hyphen = _mm256_set1_epi8('-');
  t.hyphen_bit = _mm256_set1_epi8(kHyphenBit);
  if (size == 0) return 0;
  std::size_t count = find_avx2_window<true>(data, 0, valid_bits(size), t, positions, 0, classes);
  std::size_t base = 64;
  for (; base + 64 <= size; base += 64) {
    count =
        find_avx2_window<false>(data + base, base, ~std::uint64_t{0}, t, positions, count, classes);
  }
  if (base < size) {
    count = find_avx2_window<false>(data + base, base, valid_bits(size - base), t, positions, count,
                                    classes);
  }
  return count;
}

#endif  // ACTREP_X86_64_SIMD

}  // namespace

std::size_t find_keyword_candidates(SimdLevel level, const char* data, std::size_t size,
                                    std::uint32_t* positions, ItemClassMasks classes) {
  switch (level) {
#if ACTREP_X86_64_SIMD
    case SimdLevel::avx2:
      return find_avx2(data, size, positions, classes);
    case SimdLevel::sse2:
      return find_sse2(data, size, positions, classes);
#endif
    default:
      return find_portable(data, size, positions, classes);
  }
}

RuleSet rules_in_item(std::string_view item, SimdLevel level) {
  constexpr std::size_t kRoom = ItemReader::kMaxItem + 1;
  std::array<char, kRoom + kMatcherReadsPast> copy{};
  std::array<std::uint32_t, keyword_hit_room(kRoom)> positions;
  if (item.size() > kRoom) {
    // Longer than any item: searched as it is, without the speed.
    RuleSet rules = 0;
    for (std::size_t r = 0; r < keyword_rules.size(); ++r) {
      if (item.find(keyword_rules[r].keyword) != std::string_view::npos) rules |= 1u << r;
    }
    return rules;
  }
  std::memcpy(copy.data(), item.data(), item.size());
  constexpr std::size_t kWindows = kRoom / 64 + 1;
  std::array<std::uint64_t, 3 * kWindows> masks;  // wanted by the kernels, not used here
  const ItemClassMasks classes = {masks.data(), masks.data() + kWindows,
                                  masks.data() + 2 * kWindows};
  const std::size_t candidates =
      find_keyword_candidates(level, copy.data(), item.size(), positions.data(), classes);
  RuleSet rules = 0;
  for (std::size_t i = 0; i < candidates; ++i) {
    const std::size_t rule = keyword_at(copy.data(), positions[i]);
    if (positions[i] + keyword_length(rule) <= item.size()) rules |= 1u << rule;
  }
  return rules;
}

}  // namespace actrep
