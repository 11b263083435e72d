// Tally: the crediting of a scan in stretches, keywords found at candidates credited to the
// items that hold them (log_scan.h draws where it stands in the scan). Its loop over a
// stretch's candidates, credit_stretch, is a kernel of each SimdLevel: scan_kernels.cc
// compiles it with the bit instructions that come with the level.
#ifndef ACTREP_SCAN_TALLY_H_
#define ACTREP_SCAN_TALLY_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "report/event_counts.h"
#include "scan/item_splitter.h"
#include "scan/keyword_matcher.h"

namespace actrep {

// The tally leans on the shape of keyword_rules: only the first two rules share a counter
// (calls), and only the second acts on the counter's value. Every other rule adds 1 to a
// counter of its own, so its additions may be summed apart and added at the end.
constexpr bool only_calls_depend_on_order() {
  for (std::size_t r = 0; r < keyword_rules.size(); ++r) {
    const bool on_calls = keyword_rules[r].counter == &EventCounts::calls;
    if (on_calls != (r == kHyphenRule || r == kReadyRule)) return false;
    if (r != kReadyRule && keyword_rules[r].action != KeywordAction::increment) return false;
    for (std::size_t other = r + 1; other < keyword_rules.size(); ++other) {
      if (r > kReadyRule && keyword_rules[other].counter == keyword_rules[r].counter) return false;
    }
  }
  return keyword_rules[kReadyRule].action == KeywordAction::decrement_above_one;
}
static_assert(only_calls_depend_on_order());
static_assert(kHyphenRule == 0 && kReadyRule == 1);

// What a rule on calls that an item fires does to a further calls count.
inline void apply_calls_rule(std::uint64_t& calls, std::size_t rule) {
  if (rule == kHyphenRule) {
    ++calls;
  } else if (calls > 1) {
    --calls;
  }
}

// The longest keyword.
constexpr std::size_t longest_keyword() {
  std::size_t longest = 0;
  for (const KeywordRule& rule : keyword_rules) longest = std::max(longest, rule.keyword.size());
  return longest;
}
inline constexpr std::size_t kLongestKeyword = longest_keyword();

// Credits keywords to items: each rule at most once per item (an item is known by its key),
// and the two rules on calls in table order within each item. Keywords come in order of
// position, so the keywords of one item come one after another: the tally keeps the rules that
// the current item has fired in a register and forgets them when the key changes. Crediting
// takes no branch, since which rule comes next follows no pattern. The two rules on calls,
// which depend on each other within an item, are logged and settled in order after each
// stretch. A stretch dense with keywords is credited a window at a time where its windows'
// masks show each keyword in an item of its own (credit_windows): no key, no test of the item.
class Tally {
 public:
  // `longest_stretch`: the most bytes a stretch given to credit_stretch holds.
  Tally(EventCounts& counts, std::span<std::uint64_t> followed_calls, std::size_t longest_stretch)
      : counts_(counts),
        followed_calls_(followed_calls),
        calls_log_(
            std::make_unique_for_overwrite<std::uint64_t[]>(keyword_hit_room(longest_stretch))) {}

  // Credits the keywords at the candidates of a stretch that `splitter` has split, those
  // before its frontier; `windows` holds the candidates of each window as a mask. The level's
  // kernel of the crediting, which scan_kernels.cc compiles for each level.
  [[gnu::always_inline]] void credit_stretch(const char* stretch, const std::uint32_t* candidates,
                                             const std::uint64_t* windows, std::size_t count,
                                             const ItemSplitter& splitter, std::size_t frontier);

  // Credits the rules of one item that the reader split.
  void credit_item(std::uint64_t key, RuleSet rules) {
    if (key != item_) fired_ = 0;
    item_ = key;
    std::size_t logged = 0;
    for (std::size_t rule = 0; rule < kNoKeyword; ++rule) {
      if ((rules >> rule & 1) == 0 || (fired_ >> rule & 1) != 0) continue;
      fired_ |= 1u << rule;
      ++added_[0][rule];
      if (rule <= kReadyRule) calls_log_[logged++] = key << 1 | (rule == kReadyRule);
    }
    settle_calls(logged);
  }

  void finish() {
    apply_calls();
    for (std::size_t rule = kReadyRule + 1; rule < kNoKeyword; ++rule) {
      for (auto& lane : added_) {
        counts_.*keyword_rules[rule].counter += lane[rule];
        lane[rule] = 0;
      }
    }
  }

 private:
  static constexpr std::uint64_t kNoKey = ~std::uint64_t{0};

  // Calls credit_one(added, position) for each of the candidates in turn, `added` the sums
  // of one of kLanes lanes. Where one keyword follows another closely, as in a log dense with
  // one keyword, the additions to one counter in memory would wait on each other: the
  // candidates take turns among the lanes.
  template <typename CreditOne>
  [[gnu::always_inline]] void in_lanes(const std::uint32_t* candidates, std::size_t count,
                                       CreditOne& credit_one) {
    const std::uint32_t* candidate = candidates;
    const std::uint32_t* const end = candidates + count;
    for (; end - candidate >= std::ptrdiff_t{kLanes}; candidate += kLanes) {
      for (std::size_t lane = 0; lane < kLanes; ++lane) {
        credit_one(added_[lane].data(), candidate[lane]);
      }
    }
    for (; candidate != end; ++candidate) credit_one(added_[0].data(), *candidate);
  }

  [[gnu::always_inline]] void credit(const char* stretch, const std::uint32_t* candidates,
                                     std::size_t count, const ItemSplitter& splitter) {
    // In locals, so that the stores to the tables cannot make the compiler reload them.
    std::uint64_t item = item_;
    unsigned fired = fired_;
    std::uint64_t* const log = calls_log_.get();
    std::uint64_t* logged = log;
    // One candidate, its additions summed in `added`.
    auto credit_one = [&](std::uint64_t * added, std::size_t position)
        __attribute__((always_inline)) {
      // No keyword that begins before the frontier crosses it: no test of its length.
      const std::size_t rule = keyword_at(stretch, position);
      const std::uint64_t key = splitter.key_at(position);
      fired &= 0u - unsigned{key == item};  // by mask: a condition may become a branch
      item = key;
      const bool fresh = (fired >> rule & 1) == 0;
      fired |= 1u << rule;
      added[rule] += fresh;
      // key << 1 | (rule == kReadyRule), for the two rules on calls, 0 and 1.
      *logged = key << 1 | rule;
      logged += (rule <= kReadyRule) & fresh;  // once an item and rule
    };
    in_lanes(candidates, count, credit_one);
    item_ = item;
    fired_ = fired;
    settle_calls(static_cast<std::size_t>(logged - log));
  }

  // Credits candidates that lie each in an item of its own, none of them in the item credited
  // last: each adds its rule, with no test of the item. Only a rule on calls needs its item's
  // key, for the log.
  [[gnu::always_inline]] void credit_alone(const char* stretch, const std::uint32_t* candidates,
                                           std::size_t count, const ItemSplitter& splitter) {
    std::uint64_t* const log = calls_log_.get();
    std::uint64_t* logged = log;
    KeywordProbe last{};
    auto credit_one = [&](std::uint64_t * added, std::size_t position)
        __attribute__((always_inline)) {
      const KeywordProbe probe = probe_keyword(stretch, position);
      added[probe.rule] += 1 - probe.missed;
      if (probe.rule <= kReadyRule) [[unlikely]] {
        *logged = splitter.key_at(position) << 1 | probe.rule;
        logged += 1 - probe.missed;
      }
      last = probe;
    };
    in_lanes(candidates, count, credit_one);
    item_ = splitter.key_at(candidates[count - 1]);
    fired_ = 1u << (last.rule | (kNoKeyword * last.missed));
    settle_calls(static_cast<std::size_t>(logged - log));
  }

  // Credits a stretch that no cap cuts and that holds many candidates, window by window. A
  // window whose candidates lie each in an item of its own, none in the item credited before
  // it, is credited without the once-an-item test and without the keys, in runs of such
  // windows one after another; from the first window that is not, the rest as before. The test
  // takes the window's masks: a candidate shares its item with an earlier one exactly when no byte
  // between them ends an item, which is where the carry of the sum of the window's bytes that end
  // no item and its candidates reaches it. The carry out of a window, the item open at its end
  // holding a candidate, goes into the next window's sum; the first window of a run asks the keys.
  // Returns how many candidates it took, the rest to be credited one by one.
  [[gnu::always_inline]] std::size_t credit_windows(const char* stretch,
                                                    const std::uint32_t* candidates,
                                                    const std::uint64_t* windows, std::size_t count,
                                                    const ItemSplitter& splitter) {
    std::size_t i = 0;
    while (i < count) {
      const std::size_t run = i;
      std::size_t window = candidates[i] / 64;
      bool taken = false;  // whether the run ends at the window after the last it took
      if (splitter.key_at(candidates[i]) != item_) {
        std::uint64_t open = 0;
        for (;;) {
          const std::uint64_t in_window = windows[window];
          const std::uint64_t ends = splitter.item_ends(window);
          const auto n = static_cast<std::size_t>(std::popcount(in_window));
          // A window of a few candidates is left to the loop that takes them one by one, as
          // is the window that the frontier cuts.
          if (n < kLanes || n > count - i) break;
          const std::uint64_t not_ends = ~ends;
          const std::uint64_t sum = not_ends + in_window;
          const std::uint64_t total = sum + open;
          const std::uint64_t carried = total ^ not_ends ^ in_window;
          if (((carried | ends) & in_window) != 0) break;
          open = std::uint64_t{sum < not_ends} | std::uint64_t{total < sum};
          i += n;
          ++window;
          if (i == count || candidates[i] / 64 != window) {
            taken = true;
            break;
          }
        }
      }
      if (i != run) credit_alone(stretch, candidates + run, i - run, splitter);
      // Where a window fails the test, more of the stretch is likely to (items that hold
      // several keywords, as quoted ones may): the rest is credited one by one.
      if (i != count && !taken) break;
    }
    return i;
  }

  // Applies the first `logged` entries of the log of the rules on calls, item by item; the
  // last item's wait, since more of its rules may come.
  void settle_calls(std::size_t logged) {
    for (std::size_t i = 0; i < logged; ++i) {
      const std::uint64_t key = calls_log_[i] >> 1;
      if (key != calls_key_) {
        apply_calls();
        calls_key_ = key;
      }
      calls_rules_ |= 1u << (calls_log_[i] & 1);
    }
  }
  // The rules on calls of the item collected last, in table order.
  void apply_calls() {
    for (std::size_t rule : {kHyphenRule, kReadyRule}) {
      if ((calls_rules_ >> rule & 1) == 0) continue;
      apply_rule(counts_, keyword_rules[rule]);
      for (std::uint64_t& calls : followed_calls_) apply_calls_rule(calls, rule);
    }
    calls_rules_ = 0;
  }

  EventCounts& counts_;
  std::span<std::uint64_t> followed_calls_;
  std::uint64_t item_ = kNoKey;  // the key of the item credited last
  unsigned fired_ = 0;           // the rules it has fired, kNoKeyword's bit among them
  // How often each rule fired, in kLanes sums (kNoKeyword's count is not used).
  static constexpr std::size_t kLanes = 4;
  std::array<std::array<std::uint64_t, kNoKeyword + 1>, kLanes> added_{};
  // key << 1 | (rule == kReadyRule). Left uninitialized, as the candidates are: only the
  // entries a stretch writes are ever read, and untouched pages cost no memory.
  std::unique_ptr<std::uint64_t[]> calls_log_;
  std::uint64_t calls_key_ = kNoKey;
  unsigned calls_rules_ = 0;
};

// Where the cap ended an item, the raw bytes may hold a keyword that lies in no item: one that
// begins before the cap and ends after it is not credited. And a run of hyphens that a cap
// splits goes on in the next item as a run of its own, whose first byte the pass did not make
// a candidate: it becomes one. The candidates between caps are credited where they lie.
inline void Tally::credit_stretch(const char* stretch, const std::uint32_t* candidates,
                                  const std::uint64_t* windows, std::size_t count,
                                  const ItemSplitter& splitter, std::size_t frontier) {
  std::size_t run = 0;  // the first candidate not credited yet
  // A stretch of four candidates a window or more, as a log dense with keywords holds.
  if (splitter.cap_count() == 0 && count * 16 >= frontier) {
    run = credit_windows(stretch, candidates, windows, count, splitter);
  }
  std::size_t next = 0;  // the first candidate after the caps passed
  for (std::size_t k = 0; k < splitter.cap_count(); ++k) {
    const std::uint32_t cap = splitter.caps()[k];
    // A keyword that begins this far before the cap ends by it. Caps lie 255 bytes apart or
    // more, with many candidates between them in a log thick with keywords: eight at a step
    // first.
    std::size_t whole = next;
    while (whole + 8 < count && candidates[whole + 8] + kLongestKeyword <= cap) whole += 8;
    while (whole < count && candidates[whole] + kLongestKeyword <= cap) ++whole;
    next = whole;
    const bool hyphens = cap < frontier && stretch[cap] == '-' && stretch[cap - 1] == '-';
    if (!hyphens && (whole == count || candidates[whole] >= cap)) continue;  // nothing to do
    if (whole != run) credit(stretch, candidates + run, whole - run, splitter);
    std::array<std::uint32_t, kLongestKeyword + 1> near;
    std::size_t kept = 0;
    for (; next < count && candidates[next] < cap; ++next) {
      const std::uint32_t position = candidates[next];
      near[kept] = position;
      kept += position + keyword_length(keyword_at(stretch, position)) <= cap;
    }
    if (hyphens) near[kept++] = cap;
    credit(stretch, near.data(), kept, splitter);
    run = next;
  }
  credit(stretch, candidates + run, count - run, splitter);
}

}  // namespace actrep

#endif  // ACTREP_SCAN_TALLY_H_
