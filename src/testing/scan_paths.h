// Every path of the scan checked against the plain reference (reference_scan.h), on the calling
// thread and in memory, for the scan fuzzer and the tests of what it found.
//
// One log is given to each stage on its own, where a fault shows before later stages can hide
// it: the items that the reader splits, the keyword candidates and byte classes of the pass
// over the bytes, and the counts of the scan in stretches, of the item-by-item loop, of both
// with calls followed from further start values, and of the scan in parts (run with one
// thread, so that the parts are taken in turn on this one).
#ifndef ACTREP_TESTING_SCAN_PATHS_H_
#define ACTREP_TESTING_SCAN_PATHS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scan/simd_level.h"

namespace actrep::reference {

// The paths that a check takes, as a bit set.
enum ScanPath : unsigned {
  kItemPath = 1,       // the items that the reader splits
  kCandidatePath = 2,  // the candidates and byte classes of the pass over the bytes
  kStretchPath = 4,    // the counts of the scan in stretches
  kItemLoopPath = 8,   // the counts of the item-by-item loop
  kPartPath = 16,      // the counts of the scan in parts
  kEveryPath = 31,
};

struct ScanPathSettings {
  unsigned paths = kEveryPath;
  SimdLevel level = best_simd_level();
  std::size_t block_size = 4096;  // each reader's block
  // The parts of the scan in parts; larger where a log would give more than 8, since each
  // part costs a search for its start and a reader of its own.
  std::uint64_t part_size = 64;
};

// What the pass over the bytes finds in data[0, size), which has kMatcherReadsPast readable
// bytes after it: the keyword candidates, from the pass that finds them alone, and the byte
// classes of each window (size / 64 + 1 of them). The pass that finds both at once and the one
// that classifies alone are checked against them; where two passes differ, `difference` says
// how.
struct PassOutputs {
  std::vector<std::uint32_t> candidates;
  std::size_t windows = 0;
  std::vector<std::uint64_t> masks;  // the separators', the quotes' and the spaces' in turn
  std::string difference;
};
PassOutputs agreeing_pass_outputs(SimdLevel level, const char* data, std::size_t size);

// How the scan's paths differ from the reference on `log`: an empty text when none does,
// else the first difference found, with the settings that gave it.
std::string check_scan_paths(std::string_view log, const ScanPathSettings& settings);

}  // namespace actrep::reference

#endif  // ACTREP_TESTING_SCAN_PATHS_H_
