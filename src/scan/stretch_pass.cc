#include "scan/stretch_pass.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan/item_splitter.h"
#include "scan/keyword_matcher.h"
#include "scan/simd8_portable.h"
#if ACTREP_X86_64_SIMD
#include <immintrin.h>

#include "scan/simd8_sse2.h"
#endif
#if ACTREP_AARCH64_SIMD
#include "scan/simd8_neon.h"
#endif

// The loads of a window: from one byte before it to two bytes after its last byte's position.
static_assert(actrep::kMatcherReadsPast >= 64 + 2);
static_assert(actrep::ItemSplitter::kReadsPast >= 64);

namespace actrep::portable {
#include "scan/stretch_pass_kernels.h"
}  // namespace actrep::portable

#if ACTREP_X86_64_SIMD

namespace actrep::sse2 {
#include "scan/stretch_pass_kernels.h"
}  // namespace actrep::sse2

// Everything up to the pop is compiled for AVX2 and the bit instructions that come with it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,popcnt")
// GCC would gather the four stores of each window's positions into vector shuffles that cost
// more than the stores; and, threading jumps, it would branch after each position found to a
// copy of the rest for no more positions, a branch on the data that the processor mispredicts
// in most windows.
#pragma GCC optimize("no-tree-slp-vectorize", "no-thread-jumps")
#endif
#include "scan/simd8_avx2.h"
namespace actrep::avx2 {
#include "scan/stretch_pass_kernels.h"
}  // namespace actrep::avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // ACTREP_X86_64_SIMD

#if ACTREP_AARCH64_SIMD
namespace actrep::neon {
#include "scan/stretch_pass_kernels.h"
}  // namespace actrep::neon
#endif

namespace actrep {

std::size_t find_candidates_and_classes(SimdLevel level, const char* data, std::size_t size,
                                        std::uint32_t* positions, ItemClassMasks classes) {
  switch (level) {
#if ACTREP_X86_64_SIMD
    case SimdLevel::avx2:
      return avx2::find_candidates_and_classes(data, size, positions, classes);
    case SimdLevel::sse2:
      return sse2::find_candidates_and_classes(data, size, positions, classes);
#endif
#if ACTREP_AARCH64_SIMD
    case SimdLevel::neon:
      return neon::find_candidates_and_classes(data, size, positions, classes);
#endif
    default:
      return portable::find_candidates_and_classes(data, size, positions, classes);
  }
}

std::size_t find_keyword_candidates(SimdLevel level, const char* data, std::size_t size,
                                    std::uint32_t* positions) {
  switch (level) {
#if ACTREP_X86_64_SIMD
    case SimdLevel::avx2:
      return avx2::find_keyword_candidates(data, size, positions);
    case SimdLevel::sse2:
      return sse2::find_keyword_candidates(data, size, positions);
#endif
#if ACTREP_AARCH64_SIMD
    case SimdLevel::neon:
      return neon::find_keyword_candidates(data, size, positions);
#endif
    default:
      return portable::find_keyword_candidates(data, size, positions);
  }
}

void classify_stretch(SimdLevel level, const char* data, std::size_t size, ItemClassMasks classes) {
  switch (level) {
#if ACTREP_X86_64_SIMD
    case SimdLevel::avx2:
      return avx2::classify_stretch(data, size, classes);
    case SimdLevel::sse2:
      return sse2::classify_stretch(data, size, classes);
#endif
#if ACTREP_AARCH64_SIMD
    case SimdLevel::neon:
      return neon::classify_stretch(data, size, classes);
#endif
    default:
      return portable::classify_stretch(data, size, classes);
  }
}

}  // namespace actrep
