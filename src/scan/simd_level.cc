#include "scan/simd_level.h"

namespace actrep {

SimdLevel best_simd_level() {
#if ACTREP_X86_64_SIMD
  // The check covers the operating system's support for the wider registers as well.
  static const SimdLevel best = __builtin_cpu_supports("avx2") ? SimdLevel::avx2 : SimdLevel::sse2;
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
