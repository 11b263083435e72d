#include "scan/item_splitter.h"

#include <algorithm>
#include <cstring>

#include "scan/stretch_pass.h"
#include "support/item_reader.h"

namespace actrep {
namespace {

static_assert(ItemReader::kPadding >= ItemSplitter::kReadsPast);

constexpr std::size_t kMaxItem = ItemReader::kMaxItem;

bool all_spaces(const char* data, std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    if (data[i] != ' ') return false;
  }
  return true;
}

// Where the items that begin at `starts` have their first byte that is not a space, given the
// spaces of the window, and whether a run of spaces that an item began runs on to the window's
// end (so that the item open at the next window's first byte has had only spaces so far).
// Adding a run's first bit to the spaces carries it to the first byte after the run; the
// carry out of the top bit is the run that reaches the end. Every start lies at the first byte
// of its run of spaces, or on a byte that is not a space.
struct FirstBytes {
  std::uint64_t first;
  bool blank_at_end;
};
[[gnu::always_inline]] inline FirstBytes first_nonspace_bytes(std::uint64_t starts,
                                                              std::uint64_t spaces) {
  const std::uint64_t carried = (starts & spaces) + spaces;
  return {(starts | carried) & ~spaces, carried < spaces};
}

}  // namespace

ItemSplitter::Result ItemSplitter::split(const char* data, std::size_t size) {
  classify_stretch(level_, data, size, classes());
  return split_classified(data, size);
}

ItemSplitter::Result ItemSplitter::split_classified(const char* data, std::size_t size) {
#if ACTREP_X86_64_SIMD
  if (level_ == SimdLevel::avx2) return split_windows_with_bmi(data, size);
#endif
  return split_windows(data, size);
}

#if ACTREP_X86_64_SIMD
// The same walk with the bit instructions that come with AVX2 (counts of zero bits that need
// no test for zero, masks below a bit in one instruction).
__attribute__((target("bmi,bmi2,lzcnt,popcnt"))) ItemSplitter::Result
ItemSplitter::split_windows_with_bmi(const char* data, std::size_t size) {
  return split_windows(data, size);
}
#endif

inline ItemSplitter::Result ItemSplitter::split_windows(const char* data, std::size_t size) {
  // Kept in locals, so that the stores to the masks cannot make the compiler reload them.
  std::size_t item_start = 0;
  std::uint64_t key = fresh_key();
  // Whether the item open at the next window's first byte has had only spaces so far.
  bool blank = true;
  for (std::size_t window = 0; window * kWindow < size; ++window) {
    const std::size_t base = window * kWindow;
    const std::size_t end = size - base < kWindow ? size : base + kWindow;
    open_key_[window] = key;
    const std::uint64_t separators = ends_[window];
    const std::uint64_t spaces = spaces_[window];
    // Items begin after each separator, and at the window's first byte when the item open there
    // has had only spaces; a quotation mark at an item's first byte that is not a space opens a
    // quoted item.
    const FirstBytes items = first_nonspace_bytes(separators << 1 | std::uint64_t{blank}, spaces);
    const std::uint64_t opening = items.first & quotes_[window];
    std::uint64_t ends = separators;
    bool next_blank = (separators >> 63 | std::uint64_t{items.blank_at_end}) != 0;
    bool simple = true;
    if (opening != 0) {
      const QuotedItem quoted = take_quoted_item(opening, separators, quotes_[window], spaces);
      simple = quoted.simple;
      ends = quoted.ends;
      next_blank = quoted.blank;
    }
    if (!simple) {
      // A quoted item that is not simple: walk window by window until every separator ends an
      // item again.
      Walk walk{item_start, Phase::open, 0};
      for (;;) {
        const std::size_t walk_end = std::min(size, window * kWindow + kWindow);
        if (!walk_window(data, window, walk_end, walk)) return {walk.item_start, true};
        key += static_cast<unsigned>(std::popcount(ends_[window]));
        if (walk.phase == Phase::open) {
          blank = all_spaces(data, walk.item_start, walk_end);
          break;
        }
        if (++window * kWindow >= size) return {walk.item_start, false};
        open_key_[window] = key;
      }
      item_start = walk.item_start;
      continue;
    }
    // Each of `ends` ends an item; the first ends the one open at the window's first byte,
    // which can reach the length cap only if it has spanned most of the cap already. (The bits
    // or'ed in spare the counts a test for zero.)
    if (base - item_start > kMaxItem - kWindow) {
      const std::size_t first_end =
          std::min(base + std::countr_zero(ends | std::uint64_t{1} << 63) + (ends == 0), end);
      if (first_end - item_start > kMaxItem) return {item_start, true};
    }
    const std::size_t last_start = base + kWindow - std::countl_zero(ends | 1);
    item_start = ends != 0 ? last_start : item_start;
    key += static_cast<unsigned>(std::popcount(ends));
    blank = next_blank;
    ends_[window] = ends;
  }
  return {item_start, false};
}

inline ItemSplitter::QuotedItem ItemSplitter::take_quoted_item(std::uint64_t opening,
                                                               std::uint64_t separators,
                                                               std::uint64_t quotes,
                                                               std::uint64_t spaces) {
  // Masks of the bits above a one-bit mask, and of those below it.
  auto above = [](std::uint64_t bit) { return ~((bit << 1) - 1); };
  auto below = [](std::uint64_t bit) { return bit - 1; };
  const std::uint64_t open = opening & -opening;
  const std::uint64_t closing = quotes & above(open);
  const std::uint64_t close = closing & -closing;
  // After the closing mark, spaces, then a separator.
  const std::uint64_t after = ~spaces & above(close);
  const std::uint64_t separator = after & -after & separators;
  // No other item that the window begins after that separator may open with a mark.
  const FirstBytes later = first_nonspace_bytes(separators << 1 & above(separator), spaces);
  const std::uint64_t reopened = later.first & quotes & above(separator);
  if (open == 0 || close == 0 || separator == 0 || reopened != 0) return {false, 0, false};
  // The separators within the marks are data, and the closing mark ends the item.
  return {true, (separators & ~(below(close) & above(open))) | close,
          (separators >> 63 | std::uint64_t{later.blank_at_end}) != 0};
}

std::uint64_t ItemSplitter::opening_marks(const char* data, std::size_t window, std::size_t i,
                                          std::size_t item_start) const {
  const std::size_t base = window * kWindow;
  const std::uint64_t from_i = ~std::uint64_t{0} << (i - base);
  const std::uint64_t spaces = spaces_[window];
  // Where items begin: after each separator, and at i when the item open there has had only
  // spaces so far.
  const std::uint64_t at_i = all_spaces(data, item_start, i) ? std::uint64_t{1} << (i - base) : 0;
  const std::uint64_t starts = (ends_[window] << 1 | at_i) & from_i;
  return first_nonspace_bytes(starts, spaces).first & quotes_[window] & from_i;
}

bool ItemSplitter::walk_window(const char* data, std::size_t window, std::size_t end, Walk& walk) {
  const std::size_t base = window * kWindow;
  const std::uint64_t separators = ends_[window];
  const std::uint64_t quotes = quotes_[window];
  std::uint64_t ends = 0;
  // The bits of the window's bytes at and after position i.
  auto from = [base](std::size_t i) { return ~std::uint64_t{0} << (i - base); };

  std::size_t i = base;
  while (i < end) {
    switch (walk.phase) {
      case Phase::open: {
        // Every separator before the next opening mark ends an item; a mark in mid-item is
        // data.
        const std::uint64_t opening = opening_marks(data, window, i, walk.item_start);
        const std::uint64_t before = opening != 0 ? (opening & -opening) - 1 : ~std::uint64_t{0};
        const std::uint64_t taken = separators & from(i) & before;
        if (taken != 0) {
          if (base + std::countr_zero(taken) - walk.item_start > kMaxItem) return false;
          ends |= taken;
          walk.item_start = base + kWindow - std::countl_zero(taken);
        }
        if (opening == 0) {
          if (taken == 0 && end - walk.item_start > kMaxItem) return false;
          i = end;
          break;
        }
        walk.phase = Phase::quoted;
        walk.content = base + std::countr_zero(opening) + 1;
        i = walk.content;
        break;
      }
      case Phase::quoted: {
        const std::uint64_t closing = quotes & from(i);
        if (closing == 0) {
          if (end - walk.content >= kMaxItem) return false;
          i = end;
          break;
        }
        const std::size_t c = base + std::countr_zero(closing);
        if (c - walk.content >= kMaxItem) return false;
        ends |= std::uint64_t{1} << (c - base);
        walk.phase = Phase::after_quote;
        i = c + 1;
        break;
      }
      case Phase::after_quote: {
        while (i < end && (data[i] == ' ' || data[i] == '\t')) ++i;
        if (i == end) break;
        walk.phase = Phase::open;
        if (separators >> (i - base) & 1) {
          ends |= std::uint64_t{1} << (i - base);
          ++i;
        }
        // Either way read_item would begin the next item here.
        walk.item_start = i;
        break;
      }
    }
  }
  ends_[window] = ends;
  return true;
}

}  // namespace actrep
