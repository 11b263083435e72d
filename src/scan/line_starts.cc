/*
 * Compiles one search several times, once per instruction set the build supports, and picks a copy
 * at run time by the level passed in. The kernels header is pasted into each namespace and takes
 * its vector type from there, so that level's simd8 header has to come before it. The AVX2 copy
 * sits between the target push and pop, which keeps those instructions out of the other copies.
 */
#include "scan/line_starts.h"

#include <bit>
#include <cstdint>

#include "scan/simd8_portable.h"
#if ACTREP_X86_64_SIMD
#include "scan/simd8_sse2.h"
#endif
#if ACTREP_AARCH64_SIMD
#include "scan/simd8_neon.h"
#endif

namespace actrep::portable {
#include "scan/line_starts_kernels.h"
}  // namespace actrep::portable

#if ACTREP_X86_64_SIMD

namespace actrep::sse2 {
#include "scan/line_starts_kernels.h"
}  // namespace actrep::sse2

// Everything up to the pop is compiled for AVX2 and the bit instructions that come with it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
#endif
#include "scan/simd8_avx2.h"
namespace actrep::avx2 {
#include "scan/line_starts_kernels.h"
}  // namespace actrep::avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // ACTREP_X86_64_SIMD

#if ACTREP_AARCH64_SIMD
namespace actrep::neon {
#include "scan/line_starts_kernels.h"
}  // namespace actrep::neon
#endif

namespace actrep {

// The level is taken at its word, with no check of the processor here, so callers must pass one it
// can run. A level without a case in this build falls to the portable copy.
std::size_t find_line_start(SimdLevel level, const char* data, std::size_t size, char before) {
  switch (level) {
#if ACTREP_X86_64_SIMD
    case SimdLevel::avx2:
      return avx2::find_line_start(data, size, before);
    case SimdLevel::sse2:
      return sse2::find_line_start(data, size, before);
#endif
#if ACTREP_AARCH64_SIMD
    case SimdLevel::neon:
      return neon::find_line_start(data, size, before);
#endif
    default:
      return portable::find_line_start(data, size, before);
  }
}

}  // namespace actrep
