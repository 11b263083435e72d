// ItemSplitter: marks where the items of a stretch of a block end, 64 bytes at a time.
//
// The splitter takes a stretch of the reader's block that begins where read_item would begin,
// finds its separators (comma, CR, LF) and quotation marks with vector code, and walks the
// result to mark, window by window, every byte that ends an item: a separator outside a
// quoted item, the mark that closes a quoted item, or the last byte of an item that the
// 255-byte cap ends. A window is taken from its masks, one quoted item at a time (plain items
// cost nothing: their separators, or the cap, end them), and a quoted item may run on over
// windows; a window where a quoted item may reach the cap, or where the spaces and tabs after
// a closing mark run on to its end, is walked item by item, exactly as read_item splits. The
// split ends at the item that the end of the stretch cuts. That point, the frontier, is always
// one where read_item may begin: the cut item and all after it are left to the next stretch,
// or to read_item.
//
// Where the cap ends an item, the next one begins at the very next byte (after its own
// leading spaces): the split lists those places, the caps, since a keyword that the raw bytes
// hold across one lies in no item.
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
#include "support/item_reader.h"

namespace actrep {

struct ScanKernels;

class ItemSplitter {
 public:
  static constexpr std::size_t kWindow = 64;
  // The most bytes split at once; small enough that a stretch and its masks stay in the
  // processor's first-level cache.
  static constexpr std::size_t kMaxStretch = 16 * 1024;
  // How far past the end of a stretch the splitter may read.
  static constexpr std::size_t kReadsPast = kWindow;

  explicit ItemSplitter(SimdLevel level = best_simd_level());

  struct Result {
    std::size_t frontier;  // every item before it is taken; read_item may begin here
  };
  // The most caps a stretch can hold: each lies ItemReader::kMaxItem bytes or more after the one
  // before.
  static constexpr std::size_t kMaxCaps = kMaxStretch / ItemReader::kMaxItem + 1;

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

  // The bytes that end items in window number `window` of the last split (bit i for byte i).
  std::uint64_t item_ends(std::size_t window) const { return ends_[window]; }

  // Where the cap ended items in the last split, in order: each the position of the first
  // byte after an item that the cap ended; at or before the frontier.
  const std::uint32_t* caps() const { return caps_.data(); }
  std::size_t cap_count() const { return cap_count_; }

  // A key that no item of any split has, for an item that read_item splits.
  std::uint64_t fresh_key() { return next_serial_++ << kSerialShift; }

  // The walk over the windows of data[0, size) whose masks classes() holds: the level's kernel
  // of split_classified, which scan_kernels.cc compiles for each level from its definition in
  // item_splitter_windows.h.
  [[gnu::always_inline]] Result split_windows(const char* data, std::size_t size);

 private:
  static constexpr std::size_t kWindows = kMaxStretch / kWindow;
  // Where a split's serial number lies in its keys, above any count of a stretch's item ends.
  static constexpr int kSerialShift = 24;
  static_assert(std::size_t{1} << kSerialShift > kMaxStretch);
  enum class Phase : std::uint8_t {
    open,         // in a plain item, or in the spaces before an item
    quoted,       // in a quoted item
    after_quote,  // after a closing mark, skipping spaces and tabs (only within a walk)
  };
  // No place: the cap of an item that has had only spaces so far.
  static constexpr std::size_t kNotBegun = ~std::size_t{0};

  // Where the split stands: the item being taken, where read_item would begin it, whether it
  // is a plain item that has had only spaces so far, and where its bytes begin, from which the
  // cap counts. Those of a quoted item begin after its opening mark; for a plain one `content`
  // holds its first byte that is not a space in the walk only, and between windows taken from
  // their masks first_nonspace finds it from item_start.
  struct OpenItem {
    std::size_t item_start;
    Phase phase;
    bool blank;  // only when phase is open
    std::size_t content;
  };
  // A window taken from its masks: the bytes that end its items, and the item open after it.
  struct WindowItems {
    bool taken;  // false where the walk must take the window
    std::uint64_t ends;
    OpenItem next;
  };
  // Takes the window from its masks (take_window, and the plain windows without it), from the
  // item `start` on (`capped` as below): adds its item ends to `key`, stores them, and sets
  // `open` to the item open after it. False where the walk must take the window.
  [[gnu::always_inline]] bool take_from_masks(const char* data, std::size_t window, std::size_t end,
                                              const ItemClasses& classes, OpenItem start,
                                              std::uint64_t capped, std::uint64_t& key,
                                              OpenItem& open);
  // Takes the window at `base`, whose masks are `classes`, quoted item by quoted item, unless
  // the spaces and tabs after a closing mark run on to the end of the window or of the
  // stretch. `open` is the item open at the window's first byte; or, where the cap ends a
  // plain item in the window (`capped`, the bit of its last byte), the one after it. No other
  // item may reach the cap in it.
  [[gnu::always_inline]] static WindowItems take_window(const char* data, std::size_t base,
                                                        std::size_t end, const ItemClasses& classes,
                                                        const OpenItem& open, std::uint64_t capped);
  // The first byte at or after `from` that is not a space; there is one before the window
  // being split.
  std::size_t first_nonspace(std::size_t from) const;
  // The walk through a window, item by item.
  void walk_window(const char* data, std::size_t window, std::size_t end, OpenItem& walk);
  // Where the cap ends an item whose bytes begin at `content`: after ItemReader::kMaxItem of them,
  // where the next item begins.
  static constexpr std::size_t cap_after(std::size_t content) {
    return content + ItemReader::kMaxItem;
  }
  // Ends an item at the cap `cap`, in the window at `base`: marks its last byte in `ends`,
  // lists the cap, and gives the item that begins there.
  OpenItem take_cap(std::size_t cap, std::uint64_t& ends, std::size_t base) {
    ends |= std::uint64_t{1} << (cap - 1 - base);
    caps_[cap_count_++] = static_cast<std::uint32_t>(cap);
    return {cap, Phase::open, true, 0};
  }

  const ScanKernels* kernels_;
  std::uint64_t next_serial_ = 0;
  // Per window: first its separators and then the bytes that end items; its quotation marks;
  // its spaces; the key of the item open at its first byte (the count of the item ends before
  // it, above the split's serial number).
  std::array<std::uint64_t, kWindows> ends_{};
  std::array<std::uint64_t, kWindows> quotes_{};
  std::array<std::uint64_t, kWindows> spaces_{};
  std::array<std::uint64_t, kWindows> open_key_{};
  std::array<std::uint32_t, kMaxCaps> caps_{};
  std::size_t cap_count_ = 0;
};

}  // namespace actrep

#endif  // ACTREP_SCAN_ITEM_SPLITTER_H_
