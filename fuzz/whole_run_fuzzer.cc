// A libFuzzer target: arbitrary bytes as the activity log of a whole run.
//
// The first byte chooses the size of the blocks in which the log is read, so that every item
// can fall across a block's end, and the threads and the size of the parts of the scan, so
// that every item can fall across the end of a part; the second the vector level, each that
// the processor runs; the rest is the log. The run must end
// normally, leave no file open and write the report of the counts that the plain reference scan
// gives, whatever the bytes: any other outcome, a crash or a sanitizer's finding is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "scan/simd_level.h"
#include "support/text_channel.h"
#include "testing/fuzz_input.h"
#include "testing/reference_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < actrep::reference::kFuzzHeaderSize) return 0;
  static const std::vector<actrep::SimdLevel> levels = actrep::available_simd_levels();
  const std::size_t block_size =
      data[0] < 200 ? std::size_t{data[0]} + 1 : actrep::ChannelTable::kDefaultBlockSize;
  static constexpr std::size_t kThreads[] = {1, 2, 3, 4, 8, 16};
  static constexpr std::uint64_t kPartSizes[] = {1, 7, 64, 500, 4096};
  const std::size_t threads = kThreads[data[0] % std::size(kThreads)];
  const std::uint64_t part_size = kPartSizes[data[0] / std::size(kThreads) % std::size(kPartSizes)];
  const actrep::SimdLevel level = levels[data[1] % levels.size()];
  const std::string_view log(
      reinterpret_cast<const char*>(data) + actrep::reference::kFuzzHeaderSize,
      size - actrep::reference::kFuzzHeaderSize);
  const std::string difference = actrep::reference::check_whole_run(
      log, block_size, actrep::ScanKind::in_stretches, threads, part_size, level);
  if (!difference.empty()) {
    std::fprintf(stderr, "%s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
