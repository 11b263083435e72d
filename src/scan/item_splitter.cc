#include "scan/item_splitter.h"

#include <algorithm>
#include <cstring>

#include "scan/scan_kernels.h"
#include "support/item_reader.h"

namespace actrep {
namespace {

static_assert(ItemReader::kPadding >= ItemSplitter::kReadsPast);

}  // namespace

ItemSplitter::ItemSplitter(SimdLevel level) : kernels_(&scan_kernels(level)) {}

ItemSplitter::Result ItemSplitter::split(const char* data, std::size_t size) {
  kernels_->classify_stretch(data, size, classes());
  return split_classified(data, size);
}

ItemSplitter::Result ItemSplitter::split_classified(const char* data, std::size_t size) {
  // The bytes after the end of a stretch that ends within a window count as spaces: a run of
  // spaces up to the end then reaches the window's end, and the item it is in has had only
  // spaces, as in a whole window. No item begins or ends in them.
  if (size % kWindow != 0) spaces_[size / kWindow] |= ~valid_bits(size % kWindow);
  return kernels_->split_windows(*this, data, size);
}

std::size_t ItemSplitter::first_nonspace(std::size_t from) const {
  std::size_t window = from / kWindow;
  std::uint64_t other = ~spaces_[window] & ~std::uint64_t{0} << (from % kWindow);
  while (other == 0) other = ~spaces_[++window];
  return window * kWindow + std::countr_zero(other);
}

void ItemSplitter::walk_window(const char* data, std::size_t window, std::size_t end,
                               OpenItem& walk) {
  const std::size_t base = window * kWindow;
  const std::uint64_t separators = ends_[window];
  const std::uint64_t quotes = quotes_[window];
  const std::uint64_t spaces = spaces_[window];
  std::uint64_t ends = 0;
  // The bits of the window's bytes at and after position i, and before the end.
  const std::uint64_t in_window = valid_bits(end - base);
  auto from = [base, in_window](std::size_t i) {
    return ~std::uint64_t{0} << (i - base) & in_window;
  };
  auto first_of = [base](std::uint64_t bits) {
    return bits != 0 ? base + std::countr_zero(bits) : ~std::size_t{0};
  };

  std::size_t i = base;
  while (i < end) {
    switch (walk.phase) {
      case Phase::open: {
        if (walk.blank) {
          // Spaces before the item are skipped; a quotation mark at its first other byte opens
          // a quoted item.
          const std::size_t first = first_of(~spaces & from(i));
          if (first >= end) {
            i = end;
            break;
          }
          if ((quotes >> (first - base) & 1) != 0) {
            walk.phase = Phase::quoted;
            walk.blank = false;
            walk.content = first + 1;
            i = first + 1;
            break;
          }
          walk.blank = false;
          walk.content = first;
          i = first;
        }
        // A plain item ends at its first separator, or when 255 bytes have been taken.
        const std::size_t cap = cap_after(walk.content);
        const std::size_t separator = first_of(separators & from(i));
        if (separator < cap) {
          ends |= std::uint64_t{1} << (separator - base);
          walk.item_start = separator + 1;
          walk.blank = true;
          i = separator + 1;
        } else if (cap <= end) {
          walk = take_cap(cap, ends, base);
          i = cap;
        } else {
          i = end;
        }
        break;
      }
      case Phase::quoted: {
        // A quoted item ends at the closing mark, or when 255 bytes have been taken.
        const std::size_t cap = cap_after(walk.content);
        const std::size_t closing = first_of(quotes & from(i));
        if (closing < cap) {
          ends |= std::uint64_t{1} << (closing - base);
          walk.phase = Phase::after_quote;
          i = closing + 1;
        } else if (cap <= end) {
          walk = take_cap(cap, ends, base);
          i = cap;
        } else {
          i = end;
        }
        break;
      }
      case Phase::after_quote: {
        while (i < end && (data[i] == ' ' || data[i] == '\t')) ++i;
        if (i == end) break;
        walk.phase = Phase::open;
        walk.blank = true;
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
  // read_item may as well begin after the spaces that an item has had so far.
  if (walk.phase == Phase::open && walk.blank) walk.item_start = end;
  ends_[window] = ends;
}

}  // namespace actrep
