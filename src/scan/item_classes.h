// Item classes: the bytes of a 64-byte window that matter for splitting it into items.
//
// The splitter (item_splitter.h) needs to know, for each window of a stretch, where its
// separators (comma, CR, LF), its quotation marks and its spaces are, as bit masks (bit i for
// byte i). The pass over the bytes (stretch_pass.h) computes them, on its own or on the way
// while it finds the keyword candidates, so that the bytes are loaded once for both.
#ifndef ACTREP_SCAN_ITEM_CLASSES_H_
#define ACTREP_SCAN_ITEM_CLASSES_H_

#include <cstddef>
#include <cstdint>

namespace actrep {

// The masks of one window.
struct ItemClasses {
  std::uint64_t separators;
  std::uint64_t quotes;
  std::uint64_t spaces;
};

// Where the masks of a stretch's windows go: one entry per window in each array.
struct ItemClassMasks {
  std::uint64_t* separators;
  std::uint64_t* quotes;
  std::uint64_t* spaces;
};

// The bits of a window's mask that stand for its first `valid` bytes.
inline std::uint64_t valid_bits(std::size_t valid) {
  return valid >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << valid) - 1;
}

// Stores the masks of window number `window`, keeping the bits of `valid`.
[[gnu::always_inline]] inline void store_item_classes(const ItemClasses& classes,
                                                      std::uint64_t valid, ItemClassMasks out,
                                                      std::size_t window) {
  out.separators[window] = classes.separators & valid;
  out.quotes[window] = classes.quotes & valid;
  out.spaces[window] = classes.spaces & valid;
}

}  // namespace actrep

#endif  // ACTREP_SCAN_ITEM_CLASSES_H_
