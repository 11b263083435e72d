// Keyword matcher: finds the keywords of keyword_rules in a stretch of bytes, many positions
// at a time.
//
// A cheap filter looks at every position at once (in the pass over the bytes, stretch_pass.h):
// where the vector type has a byte shuffle (AVX2, NEON) a packed fingerprint of each
// position's first three bytes (one bit per bucket of keywords, looked up by half-byte),
// elsewhere (SSE2, portable) a comparison with each keyword's first two bytes. The positions
// that pass are the candidates; keyword_at compares a candidate byte for byte with the one
// keyword that its first and fourth bytes select, without a branch. The fourteen hyphens of
// the first rule stay out of the filter: the first byte of each run of hyphens is a candidate
// (from the window's mask of hyphens shifted by one), so that a run of fourteen or more gives
// one hit.
//
// The matcher knows nothing of items. It reports each keyword it finds as a position and a
// rule, and the scan (log_scan.h) credits the hit to the item that holds that position. This
// is exact because no keyword holds a comma, CR, LF, quotation mark or Ctrl-Z, and none
// begins with a space or a tab, so a keyword found in the raw bytes lies within one item.
#ifndef ACTREP_SCAN_KEYWORD_MATCHER_H_
#define ACTREP_SCAN_KEYWORD_MATCHER_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "report/event_counts.h"
#include "scan/simd_level.h"

namespace actrep {

inline constexpr std::size_t kHyphenRule = 0;  // "--------------": calls + 1
inline constexpr std::size_t kReadyRule = 1;   // "READY": calls - 1 when above one
inline constexpr std::size_t kNoKeyword = keyword_rules.size();
// How far past the end of a stretch the matcher may read.
inline constexpr std::size_t kMatcherReadsPast = 96;
// The longest stretch that one call may search (positions must fit beside the rule).
inline constexpr std::size_t kMaxMatcherStretch = std::size_t{1} << 27;

// How many candidates, or hits, a stretch of `size` bytes may need room for.
constexpr std::size_t keyword_hit_room(std::size_t size) { return size + 64; }

// The candidates of a stretch, the positions where a keyword may begin, are found by the pass
// over its bytes: find_keyword_candidates and find_candidates_and_classes (stretch_pass.h).

// The rule of the keyword that begins at `position`, or kNoKeyword; 16 bytes from `position`
// must be readable. Inline and without a branch, for the scan's loop over the candidates. It
// does not tell whether the keyword ends before some limit: the scan needs no such test, since
// no keyword that begins before a frontier of the splitter crosses it.
std::size_t keyword_at(const char* data, std::size_t position);

// The one keyword that the bytes at `position` may begin, and whether they do: keyword_at
// in two halves, for a caller that adds the hit rather than looking the rule up again.
struct KeywordProbe {
  std::size_t rule;    // the rule whose keyword the bytes may begin, or kNoKeyword
  std::size_t missed;  // 1 where that keyword is not there, else 0
};
KeywordProbe probe_keyword(const char* data, std::size_t position);

// The length of the keyword of `rule`; for kNoKeyword, more than any stretch.
inline std::size_t keyword_length(std::size_t rule);

// Rules as a bit set: bit i stands for keyword_rules[i].
using RuleSet = std::uint16_t;

// The rules whose keywords `item` holds (an item of 0 to 255 bytes, as read_item gives them).
RuleSet rules_in_item(std::string_view item, SimdLevel level = best_simd_level());

namespace keyword_tables {

// A keyword padded to 16 bytes, compared as two 64-bit words under a mask. The entry for
// kNoKeyword matches anything (it is chosen only where no keyword may be).
struct alignas(16) Pattern {
  std::uint64_t bytes[2];
  std::uint64_t mask[2];
};

constexpr std::uint64_t word_of(std::string_view k, std::size_t from, bool as_mask) {
  std::array<unsigned char, 8> b{};
  for (std::size_t i = 0; i < 8 && from + i < k.size(); ++i) {
    b[i] = as_mask ? 0xFF : static_cast<unsigned char>(k[from + i]);
  }
  return std::bit_cast<std::uint64_t>(b);
}

constexpr std::array<Pattern, kNoKeyword + 1> make_patterns() {
  std::array<Pattern, kNoKeyword + 1> patterns{};
  for (std::size_t r = 0; r < kNoKeyword; ++r) {
    const std::string_view k = keyword_rules[r].keyword;
    patterns[r] = {{word_of(k, 0, false), word_of(k, 8, false)},
                   {word_of(k, 0, true), word_of(k, 8, true)}};
  }
  return patterns;
}
inline constexpr std::array<Pattern, kNoKeyword + 1> kPatterns = make_patterns();

constexpr std::array<std::uint32_t, kNoKeyword + 1> make_lengths() {
  std::array<std::uint32_t, kNoKeyword + 1> lengths{};
  for (std::size_t r = 0; r < kNoKeyword; ++r) {
    lengths[r] = static_cast<std::uint32_t>(keyword_rules[r].keyword.size());
  }
  lengths[kNoKeyword] = kMaxMatcherStretch + 1;
  return lengths;
}
inline constexpr std::array<std::uint32_t, kNoKeyword + 1> kLengths = make_lengths();

// The keyword that a position may hold is told by its first and fourth bytes: rule_slot()
// mixes them into an index of kRuleOfSlot, with a mask (kSlotMask) chosen so that no two
// keywords share a slot. (Only "New user" and "Newsletter" share a first byte, and their
// fourth bytes differ.) Every other slot holds kNoKeyword.
inline constexpr std::size_t kSlotProbe = 3;
constexpr bool every_keyword_reaches_the_probe() {
  for (const KeywordRule& rule : keyword_rules) {
    if (rule.keyword.size() <= kSlotProbe) return false;
  }
  return true;
}
static_assert(every_keyword_reaches_the_probe());
constexpr std::size_t slot_of(unsigned char first, unsigned char probe, unsigned mask) {
  return first + (probe & mask);
}
// Every slot that a first and a fourth byte can give.
inline constexpr std::size_t kSlots = 2 * 256 - 1;
constexpr bool separates_keywords(unsigned mask) {
  for (std::size_t r = 0; r < kNoKeyword; ++r) {
    for (std::size_t s = r + 1; s < kNoKeyword; ++s) {
      const std::string_view a = keyword_rules[r].keyword;
      const std::string_view b = keyword_rules[s].keyword;
      if (slot_of(a[0], a[kSlotProbe], mask) == slot_of(b[0], b[kSlotProbe], mask)) return false;
    }
  }
  return true;
}
constexpr unsigned find_slot_mask() {
  for (unsigned mask = 0; mask < 256; ++mask) {
    if (separates_keywords(mask)) return mask;
  }
  return 256;
}
inline constexpr unsigned kSlotMask = find_slot_mask();
static_assert(kSlotMask < 256, "no mask separates the keywords by their first and fourth bytes");

constexpr std::array<std::uint8_t, kSlots> make_rule_of_slot() {
  std::array<std::uint8_t, kSlots> rules{};
  rules.fill(kNoKeyword);
  for (std::size_t r = 0; r < kNoKeyword; ++r) {
    const std::string_view k = keyword_rules[r].keyword;
    rules[slot_of(k[0], k[kSlotProbe], kSlotMask)] = static_cast<std::uint8_t>(r);
  }
  return rules;
}
inline constexpr std::array<std::uint8_t, kSlots> kRuleOfSlot = make_rule_of_slot();

// Both tables of keyword_at in one object, so that one register addresses them.
struct MatchTables {
  std::array<Pattern, kNoKeyword + 1> patterns;
  std::array<std::uint8_t, kSlots> rule_of_slot;
};
inline constexpr MatchTables kMatchTables = {kPatterns, kRuleOfSlot};

// The bits in which the bytes at `p` differ from the keyword: 0 when it is there.
inline std::uint64_t differences_at(const char* p, const Pattern& k) {
  std::uint64_t w0;
  std::uint64_t w1;
  std::memcpy(&w0, p, 8);
  std::memcpy(&w1, p + 8, 8);
  return ((w0 ^ k.bytes[0]) & k.mask[0]) | ((w1 ^ k.bytes[1]) & k.mask[1]);
}

// The filters of the pass over the bytes (stretch_pass_kernels.h).

// With a table lookup by half-byte: a Teddy-style fingerprint. Each keyword but the hyphens
// belongs to one of eight buckets; for each of the first three bytes of a keyword, two
// 16-entry tables, one indexed by the byte's low half and one by its high half, hold the bit
// of every bucket that has a keyword with that half there. A position passes when some
// bucket's bit survives the lookups; for the third byte the low half's table alone is looked
// up, which lets through hardly more (1% more candidates on the board's logs) for less work.
// Buckets pair keywords whose bytes share their high halves, so that few byte triples other
// than the keywords' own pass.
inline constexpr std::array<int, kNoKeyword> kBucket = {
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

// For byte 0 and 1 of a keyword the low-half table, then the high-half table; for byte 2 the
// low-half table.
struct Fingerprint {
  alignas(16) std::uint8_t tables[5][16];
};
constexpr Fingerprint make_fingerprint() {
  Fingerprint f{};
  for (std::size_t r = 0; r < kNoKeyword; ++r) {
    if (kBucket[r] < 0) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      const auto b = static_cast<unsigned char>(keyword_rules[r].keyword[k]);
      f.tables[2 * k][b & 15] |= static_cast<std::uint8_t>(1 << kBucket[r]);
      if (k < 2) f.tables[2 * k + 1][b >> 4] |= static_cast<std::uint8_t>(1 << kBucket[r]);
    }
  }
  return f;
}
inline constexpr Fingerprint kFingerprint = make_fingerprint();

// Without one: each position's first two bytes compared with each distinct pair of bytes that
// begins a keyword (the hyphens aside).
struct Pairs {
  std::array<std::array<char, 2>, kNoKeyword> pair{};
  std::size_t count = 0;
};
constexpr Pairs make_pairs() {
  Pairs p{};
  for (std::size_t r = 0; r < kNoKeyword; ++r) {
    if (r == kHyphenRule) continue;
    const std::array<char, 2> pair = {keyword_rules[r].keyword[0], keyword_rules[r].keyword[1]};
    bool seen = false;
    for (std::size_t i = 0; i < p.count; ++i) seen = seen || p.pair[i] == pair;
    if (!seen) p.pair[p.count++] = pair;
  }
  return p;
}
inline constexpr Pairs kPairs = make_pairs();

// kNoKeyword has every bit that a rule's index has, so or'ing it into a rule gives kNoKeyword.
static_assert((kNoKeyword & (kNoKeyword + 1)) == 0,
              "keyword_rules must hold 2^n - 1 rules (15, 31, ...): keyword_at turns a miss into "
              "kNoKeyword by or'ing kNoKeyword into the rule's index, without a branch, which "
              "needs kNoKeyword, the count of rules, to have every bit of every rule's index; a "
              "16th rule needs kNoKeyword made 31 and the tables sized by it");

}  // namespace keyword_tables

inline std::size_t keyword_length(std::size_t rule) { return keyword_tables::kLengths[rule]; }

inline KeywordProbe probe_keyword(const char* data, std::size_t position) {
  using namespace keyword_tables;
  const auto first = static_cast<unsigned char>(data[position]);
  const auto probe = static_cast<unsigned char>(data[position + kSlotProbe]);
  const std::size_t rule = kMatchTables.rule_of_slot[slot_of(first, probe, kSlotMask)];
  // A value that the compiler may not look through, for arithmetic: written as a condition,
  // or even as a select by mask, clang makes what follows a branch, which a large share of
  // the candidates of a log mispredict.
  std::size_t missed =
      std::size_t{differences_at(data + position, kMatchTables.patterns[rule]) != 0};
#if defined(__GNUC__)
  __asm__("" : "+r"(missed));
#endif
  return {rule, missed};
}

inline std::size_t keyword_at(const char* data, std::size_t position) {
  const KeywordProbe probe = probe_keyword(data, position);
  return probe.rule | (kNoKeyword * probe.missed);
}

}  // namespace actrep

#endif  // ACTREP_SCAN_KEYWORD_MATCHER_H_
