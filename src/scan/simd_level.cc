#include "scan/simd_level.h"

#include <cstdint>

#if ACTREP_X86_64_SIMD
#include <cpuid.h>
#endif

namespace actrep {

SimdLevel x86_64_simd_level(X86Processor& processor) {
  if (processor.cpuid(0).eax < 7) return SimdLevel::sse2;
  constexpr std::uint32_t kOsxsave = 1u << 27, kAvx = 1u << 28;
  const std::uint32_t features = processor.cpuid(1).ecx;
  if ((features & kOsxsave) == 0 || (features & kAvx) == 0) return SimdLevel::sse2;
  // The registers' state that the operating system saves: SSE's and AVX's both.
  if ((processor.xgetbv() & 0x6) != 0x6) return SimdLevel::sse2;
  // The AVX2 level's code is built for the bit instructions that came with AVX2 (BMI1, BMI2,
  // LZCNT, POPCNT): a processor or a virtual machine that offers AVX2 without one of them runs
  // the SSE2 level, rather than meet an instruction it does not know in the middle of a scan.
  constexpr std::uint32_t kPopcnt = 1u << 23;
  constexpr std::uint32_t kBmi1 = 1u << 3, kAvx2 = 1u << 5, kBmi2 = 1u << 8;
  if ((features & kPopcnt) == 0) return SimdLevel::sse2;
  const std::uint32_t extended = processor.cpuid(7).ebx;
  if ((extended & (kAvx2 | kBmi1 | kBmi2)) != (kAvx2 | kBmi1 | kBmi2)) return SimdLevel::sse2;
  constexpr std::uint32_t kExtendedLeaves = 0x80000000, kLzcntLeaf = 0x80000001;
  constexpr std::uint32_t kLzcnt = 1u << 5;
  if (processor.cpuid(kExtendedLeaves).eax < kLzcntLeaf) return SimdLevel::sse2;
  return (processor.cpuid(kLzcntLeaf).ecx & kLzcnt) != 0 ? SimdLevel::avx2 : SimdLevel::sse2;
}

#if ACTREP_X86_64_SIMD
namespace {

// This processor, asked when the scan first needs its level, in five questions to the
// processor and one to its control register: the compiler's own check asks the processor a
// dozen at every start of the program, each a trip out of a virtual machine, a tenth of a
// millisecond in all where a daily log's run takes three.
class ThisProcessor final : public X86Processor {
 public:
  Registers cpuid(std::uint32_t leaf) override {
    Registers r;
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  }
  std::uint64_t xgetbv() override {
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (std::uint64_t{high} << 32) | low;
  }
};

}  // namespace
#endif

SimdLevel best_simd_level() {
#if ACTREP_X86_64_SIMD
  static const SimdLevel best = [] {
    ThisProcessor processor;
    return x86_64_simd_level(processor);
  }();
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
