#include "scan/simd_level.h"

#if ACTREP_X86_64_SIMD
#include <cpuid.h>

#include <cstdint>
#endif

namespace actrep {

#if ACTREP_X86_64_SIMD
namespace {

// Whether the processor has AVX2 and the operating system keeps the wider registers across a
// switch of threads. Asked here, when the scan first needs it, in three questions to the
// processor and one to its control register: the compiler's own check asks the processor a
// dozen at every start of the program, each a trip out of a virtual machine, a tenth of a
// millisecond in all where a daily log's run takes three.
bool has_avx2() {
  unsigned max_leaf = 0, ebx = 0, ecx = 0, edx = 0, eax = 0;
  __cpuid(0, max_leaf, ebx, ecx, edx);
  if (max_leaf < 7) return false;
  __cpuid(1, eax, ebx, ecx, edx);
  constexpr unsigned kOsxsave = 1u << 27, kAvx = 1u << 28;
  if ((ecx & kOsxsave) == 0 || (ecx & kAvx) == 0) return false;
  // The registers' state that the operating system saves: SSE's and AVX's both.
  std::uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  if ((low & 0x6) != 0x6) return false;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  constexpr unsigned kAvx2 = 1u << 5;
  return (ebx & kAvx2) != 0;
}

}  // namespace
#endif

SimdLevel best_simd_level() {
#if ACTREP_X86_64_SIMD
  static const SimdLevel best = has_avx2() ? SimdLevel::avx2 : SimdLevel::sse2;
  return best;
#elif ACTREP_AARCH64_SIMD
  return SimdLevel::neon;
#else
  return SimdLevel::portable;
#endif
}

std::vector<SimdLevel> available_simd_levels() {
  std::vector<SimdLevel> levels = {SimdLevel::portable};
#if ACTREP_X86_64_SIMD
  levels.push_back(SimdLevel::sse2);
  if (best_simd_level() == SimdLevel::avx2) levels.push_back(SimdLevel::avx2);
#endif
#if ACTREP_AARCH64_SIMD
  levels.push_back(SimdLevel::neon);
#endif
  return levels;
}

std::string_view simd_level_name(SimdLevel level) {
  switch (level) {
    case SimdLevel::portable:
      return "portable";
    case SimdLevel::sse2:
      return "sse2";
    case SimdLevel::avx2:
      return "avx2";
    case SimdLevel::neon:
      return "neon";
  }
  return "?";
}

}  // namespace actrep
