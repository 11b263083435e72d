// The one place where the scan's code is compiled for each SimdLevel (scan_kernels.h).
//
// Each level's section includes its vector type (simd8_*.h) and, inside the level's namespace,
// the kernels headers: the pass over a stretch, the search for a line's start, and the table
// that also compiles the splitter's walk and the tally's crediting there. A level built for
// instructions that not every processor of its kind has is compiled for them here alone, with
// the functions of its section; the rest of the program is built for the baseline.
#include "scan/scan_kernels.h"

#include <bit>
#include <cstddef>
#include <cstdint>

#include "scan/item_splitter.h"
#include "scan/item_splitter_windows.h"
#include "scan/keyword_matcher.h"
#include "scan/line_starts.h"
#include "scan/stretch_pass.h"
#include "scan/tally.h"

// The loads of a window: from one byte before it to two bytes after its last byte's position.
static_assert(actrep::kMatcherReadsPast >= 64 + 2);
static_assert(actrep::ItemSplitter::kReadsPast >= 64);

// Each level's table (level_kernels.h) comes after the kernels it lists: clang-format must not
// sort the includes.
// clang-format off

// Portable: any processor.
#include "scan/simd8_portable.h"
namespace actrep::portable {
#include "scan/stretch_pass_kernels.h"
#include "scan/line_starts_kernels.h"
#include "scan/level_kernels.h"
}  // namespace actrep::portable

#if ACTREP_X86_64_SIMD

// SSE2: every x86-64 processor.
#include "scan/simd8_sse2.h"
namespace actrep::sse2 {
#include "scan/stretch_pass_kernels.h"
#include "scan/line_starts_kernels.h"
#include "scan/level_kernels.h"
}  // namespace actrep::sse2

// AVX2, with the bit instructions that come with it: everything up to the pop is compiled for
// them.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi,bmi2,lzcnt,popcnt")
#endif
#include "scan/simd8_avx2.h"
namespace actrep::avx2 {
#if !defined(__clang__)
// GCC would gather the four stores of each window's positions into vector shuffles that cost
// more than the stores; and, threading jumps, it would branch after each position found to a
// copy of the rest for no more positions, a branch on the data that the processor mispredicts
// in most windows. For the stretch pass alone.
#pragma GCC push_options
#pragma GCC optimize("no-tree-slp-vectorize", "no-thread-jumps")
#endif
#include "scan/stretch_pass_kernels.h"
#if !defined(__clang__)
#pragma GCC pop_options
#endif
#include "scan/line_starts_kernels.h"
#include "scan/level_kernels.h"
}  // namespace actrep::avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif  // ACTREP_X86_64_SIMD

#if ACTREP_AARCH64_SIMD
// NEON: every aarch64 processor.
#include "scan/simd8_neon.h"
namespace actrep::neon {
#include "scan/stretch_pass_kernels.h"
#include "scan/line_starts_kernels.h"
#include "scan/level_kernels.h"
}  // namespace actrep::neon
#endif

// clang-format on

namespace actrep {
namespace {

// Every level this build has, the portable one first.
constexpr ScanKernels kLevels[] = {
    portable::kernels_of_level(SimdLevel::portable),
#if ACTREP_X86_64_SIMD
    sse2::kernels_of_level(SimdLevel::sse2),
    avx2::kernels_of_level(SimdLevel::avx2),
#endif
#if ACTREP_AARCH64_SIMD
    neon::kernels_of_level(SimdLevel::neon),
#endif
};

}  // namespace

const ScanKernels& scan_kernels(SimdLevel level) {
  for (const ScanKernels& kernels : kLevels) {
    if (kernels.level == level) return kernels;
  }
  return kLevels[0];
}

// The entry points of one kernel alone, for the callers that make one call of it.

std::size_t find_candidates_and_classes(SimdLevel level, const char* data, std::size_t size,
                                        std::uint32_t* positions, ItemClassMasks classes,
                                        std::uint64_t* windows) {
  return scan_kernels(level).find_candidates_and_classes(data, size, positions, classes, windows);
}

std::size_t find_keyword_candidates(SimdLevel level, const char* data, std::size_t size,
                                    std::uint32_t* positions) {
  return scan_kernels(level).find_keyword_candidates(data, size, positions);
}

void classify_stretch(SimdLevel level, const char* data, std::size_t size, ItemClassMasks classes) {
  return scan_kernels(level).classify_stretch(data, size, classes);
}

std::size_t find_line_start(SimdLevel level, const char* data, std::size_t size, char before) {
  return scan_kernels(level).find_line_start(data, size, before);
}

}  // namespace actrep
