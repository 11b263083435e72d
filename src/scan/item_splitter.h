// ItemSplitter: marks where the items of a stretch of a block end, 64 bytes at a time.
//
// The splitter takes a stretch of the reader's block that begins where read_item would begin,
// finds its separators (comma, CR, LF) and quotation marks with vector code, and walks the
// result to mark, window by window, every byte that ends an item: a separator outside a
// quoted item, or the mark that closes a quoted item. It takes every item that is simple: a
// plain item that a separator ends within 255 bytes, or a quoted item whose closing mark comes
// within 255 bytes and is followed, after spaces and tabs, by a separator or by the next item.
// It stops at the first item that comes near the 255-byte cap, and at the item that the end of
// the stretch cuts. That point, the frontier, is always one where read_item may begin: the
// stopped item and all after it are left to read_item, which splits exactly.
//
// Every item before the frontier has a key, a number that no other item has: the count of the
// bytes that end items before it in its stretch, above a serial number of the split. Keys grow
// with position and tell items apart, so a keyword found at some position is credited to its
// item without the item ever being delimited one by one.
#ifndef ACTREP_SCAN_ITEM_SPLITTER_H_
#define ACTREP_SCAN_ITEM_SPLITTER_H_

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan/item_classes.h"
#include "scan/simd_level.h"

namespace actrep {

class ItemSplitter {
 public:
  static constexpr std::size_t kWindow = 64;
  // The most bytes split at once; small enough that a stretch and its masks stay in the
  // processor's first-level cache.
  static constexpr std::size_t kMaxStretch = 16 * 1024;
  // How far past the end of a stretch the splitter may read.
  static constexpr std::size_t kReadsPast = kWindow;

  explicit ItemSplitter(SimdLevel level = best_simd_level()) : level_(level) {}

  struct Result {
    std::size_t frontier;  // every item before it is taken; read_item may begin here
    bool stopped;          // the item at the frontier is not simple; false: the stretch cut it
  };

  // Splits data[0, size), where read_item would begin an item; size <= kMaxStretch, and
  // kReadsPast readable bytes follow.
  Result split(const char* data, std::size_t size);

  // The same, when the masks of data[0, size) are in classes() already: filled by a pass over
  // the bytes made for another purpose.
  Result split_classified(const char* data, std::size_t size);
  ItemClassMasks classes() { return {ends_.data(), quotes_.data(), spaces_.data()}; }

  // The key of the item that holds the byte at `position`, which lies before the frontier of
  // the last split and in an item (not in a separator or a quotation mark).
  std::uint64_t key_at(std::size_t position) const {
    const std::size_t window = position / kWindow;
    const std::uint64_t below = ends_[window] & ((std::uint64_t{1} << (position % kWindow)) - 1);
    return open_key_[window] + static_cast<unsigned>(std::popcount(below));
  }

  // A key that no item of any split has, for an item that read_item splits.
  std::uint64_t fresh_key() { return next_serial_++ << kSerialShift; }

 private:
  static constexpr std::size_t kWindows = kMaxStretch / kWindow;
  // Where a split's serial number lies in its keys, above any count of a stretch's item ends.
  static constexpr int kSerialShift = 24;
  static_assert(std::size_t{1} << kSerialShift > kMaxStretch);
  enum class Phase {
    open,         // in a plain item, or in the spaces before an item
    quoted,       // in a quoted item, whose bytes begin at `content`
    after_quote,  // after a closing mark, skipping spaces and tabs
  };
  // Where the walk through the windows stands.
  struct Walk {
    std::size_t item_start;  // where read_item would begin the item being taken
    Phase phase;
    std::size_t content;
  };

  // A window's quoted item as take_quoted_item finds it: whether it is simple; if so, the
  // window's item ends, and whether the item open at the next window's first byte has had only
  // spaces so far.
  struct QuotedItem {
    bool simple;
    std::uint64_t ends;
    bool blank;
  };
  [[gnu::always_inline]] Result split_windows(const char* data, std::size_t size);
  Result split_windows_with_bmi(const char* data, std::size_t size);
  // Takes the window's quoted item when it is simple: the first of `opening` opens it, its
  // closing mark lies in the window, then spaces and a separator, and no other item of the
  // window opens with a mark.
  static QuotedItem take_quoted_item(std::uint64_t opening, std::uint64_t separators,
                                     std::uint64_t quotes, std::uint64_t spaces);
  // The opening quotation marks of the window at and after position i, where an item that
  // began at item_start is open.
  std::uint64_t opening_marks(const char* data, std::size_t window, std::size_t i,
                              std::size_t item_start) const;
  // The walk through a window that holds an opening mark, or that a quoted item reaches.
  // False when it stops.
  bool walk_window(const char* data, std::size_t window, std::size_t end, Walk& walk);

  SimdLevel level_;
  std::uint64_t next_serial_ = 0;
  // Per window: first its separators and then the bytes that end items; its quotation marks;
  // its spaces; the key of the item open at its first byte (the count of the item ends before
  // it, above the split's serial number).
  std::array<std::uint64_t, kWindows> ends_{};
  std::array<std::uint64_t, kWindows> quotes_{};
  std::array<std::uint64_t, kWindows> spaces_{};
  std::array<std::uint64_t, kWindows> open_key_{};
};

}  // namespace actrep

#endif  // ACTREP_SCAN_ITEM_SPLITTER_H_
