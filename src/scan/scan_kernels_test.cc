#include "scan/scan_kernels.h"

#include <gtest/gtest.h>

namespace actrep {
namespace {

// A level whose section the table lacks would fall back to the portable kernels, and every test
// "at every level" would test the portable code again under the level's name.
TEST(ScanKernels, EveryLevelThatTheProcessorRunsHasItsOwnTable) {
  for (const SimdLevel level : available_simd_levels()) {
    EXPECT_EQ(scan_kernels(level).level, level) << simd_level_name(level);
  }
}

}  // namespace
}  // namespace actrep
