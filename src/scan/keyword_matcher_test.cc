/*
 * Runs the keyword matcher at each available SIMD level and compares its hits with expectations
 * that do not depend on it. Hits are pairs of position and rule index; `found` gets them from the
 * matcher, and `searched` gets them by plain string search. Two tests use tables of fixed texts,
 * one of them with sizes that stop short of the text. The other two use seeded random texts, the
 * last one checking the set of rules matched in a whole item rather than positions.
 */
#include "scan/keyword_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scan/stretch_pass.h"
#include "testing/scan_paths.h"
#include "testing/test_logs.h"

namespace actrep {
namespace {

using test_logs::show;
using Hits = std::vector<std::pair<std::size_t, std::size_t>>;  // position, rule

// Looks the index up by exact text, so the tables below stay right if the rules change order.
std::size_t rule_of(std::string_view keyword) {
  for (std::size_t r = 0; r < keyword_rules.size(); ++r) {
    if (keyword_rules[r].keyword == keyword) return r;
  }
  // A misspelt keyword fails the test here; the 0 returned only lets the case run on.
  ADD_FAILURE() << "no rule for " << keyword;
  return 0;
}

// What the matcher finds in text[0, size), the bytes after `size` being the rest of `text`:
// each candidate that holds a keyword wholly within the size, as (position, rule). Checks on
// the way that the candidates come in order of position, and that the pass that finds the
// candidates alone and the one that classifies the bytes alone agree with the pass that does
// both.
Hits found(SimdLevel level, const std::string& text, std::size_t size) {
  std::string bytes = text;
  // The matcher may read beyond the size it is given, so the copy must own that many more bytes.
  bytes.append(kMatcherReadsPast, 'Z');
  const reference::PassOutputs pass = reference::agreeing_pass_outputs(level, bytes.data(), size);
  EXPECT_EQ(pass.difference, "");
  const std::vector<std::uint32_t>& candidates = pass.candidates;
  const std::size_t count = candidates.size();
  Hits result;
  for (std::size_t i = 0; i < count; ++i) {
    // Strictly greater, so a position given twice fails too.
    if (i > 0) {
      EXPECT_GT(candidates[i], candidates[i - 1]) << "candidates out of order";
    }
    const std::size_t rule = keyword_at(bytes.data(), candidates[i]);
    // A candidate may be false, and `keyword_at` is not told the size. "Zmodem" at 0 with size 5
    // matches in the buffer but ends at 6, so it is dropped here.
    if (rule != kNoKeyword && candidates[i] + keyword_length(rule) <= size) {
      result.emplace_back(candidates[i], rule);
    }
  }
  return result;
}

// Plain search: every occurrence of every keyword but the hyphens, and the first byte of every
// run of fourteen or more hyphens, in order of position.
Hits searched(std::string_view text) {
  Hits result;
  for (std::size_t r = 0; r < keyword_rules.size(); ++r) {
    // A plain find would report 27 positions in a run of 40 hyphens, where the matcher reports
    // one.
    if (r == kHyphenRule) continue;
    for (std::size_t at = text.find(keyword_rules[r].keyword); at != std::string_view::npos;
         at = text.find(keyword_rules[r].keyword, at + 1)) {
      result.emplace_back(at, r);
    }
  }
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    run = text[i] == '-' ? run + 1 : 0;
    // Equality holds once per run, at its fourteenth hyphen, so a longer run adds nothing more. In
    // "x-x" and fourteen hyphens that is i = 16, giving 3.
    if (run == 14) result.emplace_back(i - 13, kHyphenRule);
  }
  // Hits were gathered rule by rule, while the matcher gives them by position.
  std::sort(result.begin(), result.end());
  return result;
}

TEST(KeywordMatcher, FindsEachKeywordWhereItLies) {
  const std::string hyphens14(14, '-');
  struct Case {
    std::string text;
    Hits hits;
  };
  const Case cases[] = {
      {"Zmodem", {{0, rule_of("Zmodem")}}},
      {"xZmodemx", {{1, rule_of("Zmodem")}}},
      {"ZmodeZmodem", {{5, rule_of("Zmodem")}}},
      {"zmodem XMODEM bulletin Downloaded uploaded", {}},
      {"New use", {}},
      {"New users", {{0, rule_of("New user")}}},
      {"Newsletter", {{0, rule_of("Newsletter")}}},
      {"message  left, 1 message left", {{17, rule_of("message left")}}},
      {std::string(13, '-'), {}},
      {hyphens14, {{0, kHyphenRule}}},
      {std::string(40, '-'), {{0, kHyphenRule}}},
      {"x-x" + hyphens14 + "x" + hyphens14, {{3, kHyphenRule}, {18, kHyphenRule}}},
      {"READY" + hyphens14, {{0, kReadyRule}, {5, kHyphenRule}}},
      {std::string(100, ' ') + "EXCEEDED" + std::string(50, ' ') + "Xmodem",
       {{100, rule_of("EXCEEDED")}, {158, rule_of("Xmodem")}}},
      {std::string("\0Xmodem\xff", 8), {{1, rule_of("Xmodem")}}},
  };
  for (SimdLevel level : available_simd_levels()) {
    for (const Case& c : cases) {
      EXPECT_EQ(found(level, c.text, c.text.size()), c.hits)
          << simd_level_name(level) << ", ‹" << show(c.text) << "›";
    }
  }
}

TEST(KeywordMatcher, SeesNothingPastTheEnd) {
  struct Case {
    std::string text;
    std::size_t size;
    Hits hits;
  };
  const Case cases[] = {
      {"Zmodem", 5, {}},
      {"xxZmodem", 7, {}},
      {"Zmodem", 6, {{0, rule_of("Zmodem")}}},
      {std::string(14, '-'), 13, {}},
      {std::string(70, 'x') + "Statistics", 79, {}},
      {std::string(70, 'x') + "Statistics", 80, {{70, rule_of("Statistics")}}},
      {"", 0, {}},
  };
  for (SimdLevel level : available_simd_levels()) {
    for (const Case& c : cases) {
      EXPECT_EQ(found(level, c.text, c.size), c.hits)
          << simd_level_name(level) << ", ‹" << show(c.text) << "› size " << c.size;
    }
  }
}

TEST(KeywordMatcher, AgreesWithPlainSearch) {
  std::mt19937 random(11);
  for (int round = 0; round < 300; ++round) {
    const std::string text = test_logs::random_log(random, random() % 900);
    // The remainder by size + 1 lets the whole text be drawn as well as any cut.
    const std::size_t size = text.empty() ? 0 : random() % (text.size() + 1);
    // The search sees only the cut text, while `found` gets all of it and must ignore the rest.
    const Hits expected = searched(std::string_view(text).substr(0, size));
    for (SimdLevel level : available_simd_levels()) {
      ASSERT_EQ(found(level, text, size), expected)
          << simd_level_name(level) << ", ‹" << show(text) << "› size " << size;
    }
  }
}

TEST(KeywordMatcher, RulesInItemAreThoseItsKeywordsFire) {
  std::mt19937 random(5);
  for (int round = 0; round < 500; ++round) {
    // Lengths of 0 to 255 bytes, up to the cap on an item.
    const std::string item = test_logs::random_log(random, random() % 256);
    RuleSet expected = 0;
    for (std::size_t r = 0; r < keyword_rules.size(); ++r) {
      // Bit r stands for rule r, however often its keyword occurs. Only presence counts, so the
      // hyphens need no special case here.
      if (item.find(keyword_rules[r].keyword) != std::string::npos) expected |= 1u << r;
    }
    for (SimdLevel level : available_simd_levels()) {
      ASSERT_EQ(rules_in_item(item, level), expected)
          << simd_level_name(level) << ", ‹" << show(item) << "›";
    }
  }
}

}  // namespace
}  // namespace actrep
