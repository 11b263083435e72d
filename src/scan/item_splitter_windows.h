// The splitter's walk over the windows of a stretch (ItemSplitter::split_windows), with what
// it inlines: the code of the splitter that scan_kernels.cc compiles for each SimdLevel, with
// the bit instructions that come with the level. Only scan_kernels.cc includes it.
#ifndef ACTREP_SCAN_ITEM_SPLITTER_WINDOWS_H_
#define ACTREP_SCAN_ITEM_SPLITTER_WINDOWS_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan/item_splitter.h"

namespace actrep {
namespace splitter_windows {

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

}  // namespace splitter_windows

inline ItemSplitter::Result ItemSplitter::split_windows(const char* data, std::size_t size) {
  cap_count_ = 0;
  // Kept in locals, so that the stores to the masks cannot make the compiler reload them.
  OpenItem open{0, Phase::open, true, 0};
  std::uint64_t key = fresh_key();
  for (std::size_t window = 0; window * kWindow < size; ++window) {
    const std::size_t base = window * kWindow;
    const std::size_t end = size - base < kWindow ? size : base + kWindow;
    open_key_[window] = key;
    const ItemClasses classes{ends_[window], quotes_[window], spaces_[window]};
    // Only the item open at the window's first byte can reach the length cap here, and only if
    // it began 255 bytes before the window's end or earlier and has had more than spaces.
    if (end - open.item_start < ItemReader::kMaxItem) {
      if (take_from_masks(data, window, end, classes, open, 0, key, open)) continue;
    } else if (open.phase != Phase::quoted) {
      // Where a plain item reaches the cap, the cap ends it, and the next item begins at the
      // very next byte, as after a separator.
      const std::size_t cap = open.blank ? kNotBegun : cap_after(first_nonspace(open.item_start));
      const std::size_t separator =
          classes.separators != 0 ? base + std::countr_zero(classes.separators) : end;
      if (cap > end || separator < cap) {
        if (take_from_masks(data, window, end, classes, open, 0, key, open)) {
          // read_item may as well begin after the spaces that an item has had so far: a long
          // run of them costs no more than this once in a while.
          if (open.blank) open.item_start = end;
          continue;
        }
      } else if (cap == end) {  // the window ends with the capped item; it has no separator
        std::uint64_t ends = 0;
        open = take_cap(cap, ends, base);
        ends_[window] = ends;
        key += 1;
        continue;
      } else if (take_from_masks(data, window, end, classes, {cap, Phase::open, true, 0},
                                 std::uint64_t{1} << (cap - 1 - base), key, open)) {
        continue;
      }
    }
    // A quoted item that may reach the cap, and a window whose spaces after a closing mark run
    // on to its end, are walked item by item, until the walk stands in an item again.
    OpenItem walk = open;
    if (walk.phase == Phase::open && !walk.blank) walk.content = first_nonspace(walk.item_start);
    for (;;) {
      const std::size_t walk_end = std::min(size, window * kWindow + kWindow);
      walk_window(data, window, walk_end, walk);
      key += static_cast<unsigned>(std::popcount(ends_[window]));
      if (walk.phase != Phase::after_quote) break;
      if (++window * kWindow >= size) return {walk.item_start};
      open_key_[window] = key;
    }
    open = walk;
  }
  // read_item may as well begin after the spaces that the last item has had so far.
  return {open.blank ? size : open.item_start};
}

inline bool ItemSplitter::take_from_masks(const char* data, std::size_t window, std::size_t end,
                                          const ItemClasses& classes, OpenItem start,
                                          std::uint64_t capped, std::uint64_t& key,
                                          OpenItem& open) {
  const std::size_t base = window * kWindow;
  // Most windows hold plain items alone, which their separators (and the cap) end.
  if (start.phase != Phase::quoted) {
    const std::uint64_t separators = classes.separators;
    const std::uint64_t begin = capped != 0 ? capped << 1 : std::uint64_t{start.blank};
    const splitter_windows::FirstBytes firsts =
        splitter_windows::first_nonspace_bytes(separators << 1 | begin, classes.spaces);
    if ((firsts.first & classes.quotes) == 0) {
      if (capped != 0) {
        caps_[cap_count_++] = static_cast<std::uint32_t>(start.item_start);
        ends_[window] = separators | capped;
      }
      key += static_cast<unsigned>(std::popcount(separators | capped));
      const std::size_t item_start =
          separators != 0 ? base + kWindow - std::countl_zero(separators) : start.item_start;
      const bool blank = (separators >> 63 | std::uint64_t{firsts.blank_at_end}) != 0;
      open.item_start = item_start;
      open.phase = Phase::open;
      open.blank = blank;
      return true;
    }
  }
  const WindowItems items = take_window(data, base, end, classes, start, capped);
  if (!items.taken) return false;
  if (capped != 0) caps_[cap_count_++] = static_cast<std::uint32_t>(start.item_start);
  key += static_cast<unsigned>(std::popcount(items.ends));
  ends_[window] = items.ends;
  open = items.next;
  return true;
}

inline ItemSplitter::WindowItems ItemSplitter::take_window(const char* data, std::size_t base,
                                                           std::size_t end,
                                                           const ItemClasses& classes,
                                                           const OpenItem& open,
                                                           std::uint64_t capped) {
  const std::uint64_t separators = classes.separators;
  const std::uint64_t quotes = classes.quotes;
  const std::uint64_t spaces = classes.spaces;
  // Masks of the bits above a one-bit mask, and of those below it.
  auto above = [](std::uint64_t bit) { return ~((bit << 1) - 1); };
  auto below = [](std::uint64_t bit) { return bit - 1; };
  WindowItems items{true, separators | capped, open};
  // Where items may begin: after each separator, and at the window's first byte when the item
  // open there has had only spaces (bits at separators, which end the item before, do no
  // harm); none before `from`, where the last quoted item ended.
  std::uint64_t begins = separators << 1 | (capped != 0 ? capped << 1 : std::uint64_t{open.blank});
  std::uint64_t from = ~std::uint64_t{0};
  // Where read_item would begin the item after the last quoted one, unless a separator
  // follows it there.
  std::size_t after_quoted = open.item_start;
  std::uint64_t close = 0;
  bool blank = false;
  if (open.phase == Phase::quoted) {
    close = quotes & -quotes;
    if (close == 0) {  // the whole window lies in the quoted item
      items.ends = 0;
      return items;
    }
    items.ends &= above(close);
  }
  for (;;) {
    if (close != 0) {
      // A closing mark ends the item, and so does the separator after its spaces and tabs,
      // if one follows; the next item begins after it, or at the byte that is not one.
      items.ends |= close;
      std::size_t next = base + std::countr_zero(close) + 1;
      while (next < end && (data[next] == ' ' || data[next] == '\t')) ++next;
      if (next == end) return {false, 0, open};
      const std::uint64_t bit = std::uint64_t{1} << (next - base);
      after_quoted = next;
      from = ~(bit - 1);
      begins = (begins | bit) & from;
    }
    // A quotation mark at an item's first byte that is not a space opens a quoted item.
    const splitter_windows::FirstBytes firsts =
        splitter_windows::first_nonspace_bytes(begins, spaces);
    const std::uint64_t opening = firsts.first & quotes;
    if (opening == 0) {
      blank = (items.ends >> 63 | std::uint64_t{firsts.blank_at_end}) != 0;
      break;
    }
    const std::uint64_t mark = opening & -opening;
    const std::uint64_t closing = quotes & above(mark);
    close = closing & -closing;
    if (close == 0) {
      // The quoted item goes on after the window; its separators are data.
      items.ends &= below(mark);
      const std::size_t content = base + std::countr_zero(mark) + 1;
      items.next = {content - 1, Phase::quoted, false, content};
      return items;
    }
    // The separators within the marks are data.
    items.ends &= ~(above(mark) & below(close));
  }
  // The item open at the window's end begins after the last byte that ends an item, or where
  // the last quoted item left off.
  const std::uint64_t last_ends = items.ends & from;
  const std::size_t item_start =
      last_ends != 0 ? std::max(after_quoted, base + kWindow - std::countl_zero(last_ends))
                     : std::max(after_quoted, open.item_start);
  items.next.item_start = item_start;
  items.next.phase = Phase::open;
  items.next.blank = blank;
  return items;
}

}  // namespace actrep

#endif  // ACTREP_SCAN_ITEM_SPLITTER_WINDOWS_H_
