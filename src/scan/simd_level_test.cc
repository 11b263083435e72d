#include "scan/simd_level.h"

#include <gtest/gtest.h>

namespace actrep {
namespace {

#if ACTREP_X86_64_SIMD
// The program asks the processor itself; the compiler's check is the one to agree with.
TEST(SimdLevel, TheBestLevelIsAvx2WhereTheCompilersCheckFindsIt) {
  EXPECT_EQ(best_simd_level(), __builtin_cpu_supports("avx2") ? SimdLevel::avx2 : SimdLevel::sse2);
}
#endif

}  // namespace
}  // namespace actrep
