#include "scan/keyword_matcher.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "scan/stretch_pass.h"
#include "support/item_reader.h"

namespace actrep {
namespace {

constexpr std::size_t kRules = keyword_rules.size();

// What the scan relies on: the first rule is the run of hyphens and the second "READY", both
// on calls; no other keyword begins with a hyphen; every keyword is at most 16 bytes and none
// is the start of another; no keyword begins with a space or a tab, and none holds a byte that ends
// an item or the data. At most 16 rules, so that a RuleSet holds them.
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

}  // namespace

RuleSet rules_in_item(std::string_view item, SimdLevel level) {
  constexpr std::size_t kRoom = ItemReader::kMaxItem;
  std::array<char, kRoom + kMatcherReadsPast> copy{};
  std::array<std::uint32_t, keyword_hit_room(kRoom)> positions;
  std::memcpy(copy.data(), item.data(), std::min(item.size(), kRoom));
  const std::size_t candidates =
      find_keyword_candidates(level, copy.data(), std::min(item.size(), kRoom), positions.data());
  RuleSet rules = 0;
  for (std::size_t i = 0; i < candidates; ++i) {
    const std::size_t rule = keyword_at(copy.data(), positions[i]);
    if (positions[i] + keyword_length(rule) <= item.size()) rules |= 1u << rule;
  }
  return rules;
}

}  // namespace actrep
