// ScanKernels: the scan's code for one SimdLevel, as one table chosen once.
//
// Everything of the scan that is built for each vector level sits in this table: the pass over
// a stretch's bytes (stretch_pass.h), the search for a line's start (line_starts.h), the
// splitter's walk over a stretch's windows and the crediting of a stretch's candidates, the
// last two compiled with the bit instructions that come with the level. A scan takes the table
// of its level once (scan_kernels) and calls through it; no code of the scan asks for the level
// again. scan_kernels.cc is the one place that compiles the kernels headers for each level:
// adding a level is a section there (src/scan/README.md says what else it touches), and adding
// a kernel is a field here and its line in level_kernels.h.
#ifndef ACTREP_SCAN_SCAN_KERNELS_H_
#define ACTREP_SCAN_SCAN_KERNELS_H_

#include <cstddef>
#include <cstdint>

#include "scan/item_classes.h"
#include "scan/item_splitter.h"
#include "scan/simd_level.h"

namespace actrep {

class Tally;

struct ScanKernels {
  SimdLevel level;
  // The pass over a stretch: its keyword candidates and its byte classes (stretch_pass.h).
  std::size_t (*find_candidates_and_classes)(const char* data, std::size_t size,
                                             std::uint32_t* positions, ItemClassMasks classes,
                                             std::uint64_t* windows);
  std::size_t (*find_keyword_candidates)(const char* data, std::size_t size,
                                         std::uint32_t* positions);
  void (*classify_stretch)(const char* data, std::size_t size, ItemClassMasks classes);
  // Where a line begins (line_starts.h).
  std::size_t (*find_line_start)(const char* data, std::size_t size, char before);
  // The splitter's walk over the windows whose masks it holds (ItemSplitter::split_windows).
  ItemSplitter::Result (*split_windows)(ItemSplitter& splitter, const char* data, std::size_t size);
  // The crediting of a split stretch's candidates before its frontier (Tally::credit_stretch).
  void (*credit_stretch)(Tally& tally, const char* stretch, const std::uint32_t* candidates,
                         const std::uint64_t* windows, std::size_t count,
                         const ItemSplitter& splitter, std::size_t frontier);
};

// The kernels of `level`; of the portable level where this build has not got `level`.
const ScanKernels& scan_kernels(SimdLevel level);

}  // namespace actrep

#endif  // ACTREP_SCAN_SCAN_KERNELS_H_
