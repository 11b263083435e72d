// A libFuzzer target: arbitrary bytes as a log, given to every path of the scan on its own.
//
// The first byte chooses the vector level (each that the processor runs), which of the scans
// is checked and the size of the parts of the scan in parts; the second the size of the readers'
// blocks, so that every item can fall across a block's or a part's end; the rest is the log. The
// items, the keyword candidates and byte classes, and the counts of the scan chosen must be the
// plain reference's (testing/scan_paths.h), whatever the bytes: any other outcome, a crash or a
// sanitizer's finding is a fault. Nothing starts a thread or opens a file, so that a worker
// runs many thousands of inputs a second.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "scan/simd_level.h"
#include "testing/fuzz_input.h"
#include "testing/scan_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < actrep::reference::kFuzzHeaderSize) return 0;
  static const std::vector<actrep::SimdLevel> levels = actrep::available_simd_levels();
  static constexpr std::uint64_t kPartSizes[] = {1, 3, 7, 64, 300, 4096};
  // Blocks of 1 to 240 bytes put items across block ends everywhere; the larger ones let the
  // stretches run on over many items and caps.
  static constexpr std::size_t kLargeBlocks[] = {255, 256, 1024, 4096, 16384, 65536};
  actrep::reference::ScanPathSettings settings;
  // The items and the candidates are checked on every input, and one of the three scans: the
  // scan in parts costs as much as the other two together.
  static constexpr unsigned kScans[] = {actrep::reference::kStretchPath,
                                        actrep::reference::kItemLoopPath,
                                        actrep::reference::kPartPath};
  settings.level = levels[data[0] % levels.size()];
  settings.paths = actrep::reference::kItemPath | actrep::reference::kCandidatePath |
                   kScans[data[0] / levels.size() % std::size(kScans)];
  settings.part_size =
      kPartSizes[data[0] / levels.size() / std::size(kScans) % std::size(kPartSizes)];
  settings.block_size = data[1] < 240 ? std::size_t{data[1]} + 1
                                      : kLargeBlocks[(data[1] - 240) % std::size(kLargeBlocks)];
  const std::string_view log(
      reinterpret_cast<const char*>(data) + actrep::reference::kFuzzHeaderSize,
      size - actrep::reference::kFuzzHeaderSize);
  const std::string difference = actrep::reference::check_scan_paths(log, settings);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
