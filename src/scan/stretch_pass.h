// The pass over a stretch's bytes: the first stage of the scan (log_scan.h), 64 bytes a window.
//
// Each window is loaded once, and two named steps work on it: the byte classes of the
// splitter (classify_window: separators, quotation marks, spaces, item_classes.h) and the
// keyword candidates of the matcher (keyword_candidates_of_window: the positions where a
// keyword may begin, keyword_matcher.h). The pass is written once, in
// stretch_pass_kernels.h, against a small vector type whose primitives each SimdLevel
// supplies, and compiled for each level in scan_kernels.cc. A scan calls the pass through its
// level's ScanKernels; the entry points below, which take the level's table for one call, are
// for the callers that make one call (defined in scan_kernels.cc).
#ifndef ACTREP_SCAN_STRETCH_PASS_H_
#define ACTREP_SCAN_STRETCH_PASS_H_

#include <cstddef>
#include <cstdint>

#include "scan/item_classes.h"
#include "scan/simd_level.h"

namespace actrep {

// Writes to `positions` the keyword candidates of data[0, size), size <= kMaxMatcherStretch,
// with kMatcherReadsPast readable bytes after it, in order, and returns how many; `positions`
// has room for keyword_hit_room(size). Every keyword that lies in the stretch begins at a
// candidate. A run of hyphens is taken from data[0]: hyphens before it are not seen. It also
// stores the byte classes of the stretch's windows in `classes`, and the candidates of each
// window as a mask in `windows` (one entry a window).
std::size_t find_candidates_and_classes(SimdLevel level, const char* data, std::size_t size,
                                        std::uint32_t* positions, ItemClassMasks classes,
                                        std::uint64_t* windows);

// The candidates alone.
std::size_t find_keyword_candidates(SimdLevel level, const char* data, std::size_t size,
                                    std::uint32_t* positions);

// The byte classes alone, of data[0, size) with 64 readable bytes after it.
void classify_stretch(SimdLevel level, const char* data, std::size_t size, ItemClassMasks classes);

}  // namespace actrep

#endif  // ACTREP_SCAN_STRETCH_PASS_H_
