#include "scan/simd_level.h"

#include <gtest/gtest.h>

namespace actrep {
namespace {

constexpr std::uint32_t kOsxsave = 1u << 27;  // CPUID 1, ECX
constexpr std::uint32_t kAvx = 1u << 28;      // CPUID 1, ECX
constexpr std::uint32_t kAvx2 = 1u << 5;      // CPUID 7, EBX

// A processor that answers as told, and notes an XGETBV asked where it would fault.
class ToldProcessor final : public X86Processor {
 public:
  ToldProcessor(std::uint32_t max_leaf, std::uint32_t features, std::uint64_t saved,
                std::uint32_t extended)
      : max_leaf_(max_leaf), features_(features), saved_(saved), extended_(extended) {}

  Registers cpuid(std::uint32_t leaf) override {
    if (leaf > max_leaf_) return {};
    if (leaf == 0) return {.eax = max_leaf_};
    if (leaf == 1) return {.ecx = features_};
    if (leaf == 7) return {.ebx = extended_};
    return {};
  }
  std::uint64_t xgetbv() override {
    if ((features_ & kOsxsave) == 0) illegal_instruction = true;
    return saved_;
  }

  bool illegal_instruction = false;

 private:
  std::uint32_t max_leaf_;
  std::uint32_t features_;
  std::uint64_t saved_;
  std::uint32_t extended_;
};

TEST(SimdLevel, TheLevelFollowsTheProcessorsAnswers) {
  struct Case {
    const char* name;
    std::uint32_t max_leaf;
    std::uint32_t features;
    std::uint64_t saved;  // XGETBV's mask: 2 SSE's state, 4 AVX's
    std::uint32_t extended;
    SimdLevel expected;
  };
  const Case cases[] = {
      {"AVX2, saved by the system", 7, kOsxsave | kAvx, 0x7, kAvx2, SimdLevel::avx2},
      {"AVX2, every state saved", 13, kOsxsave | kAvx, 0xE7, kAvx2, SimdLevel::avx2},
      {"no AVX", 7, kOsxsave, 0x7, 0, SimdLevel::sse2},
      {"AVX, no AVX2", 7, kOsxsave | kAvx, 0x7, 0, SimdLevel::sse2},
      {"AVX without the system's support", 7, kOsxsave | kAvx, 0x3, kAvx2, SimdLevel::sse2},
      {"AVX's state saved but not SSE's", 7, kOsxsave | kAvx, 0x5, kAvx2, SimdLevel::sse2},
      {"AVX2 without OSXSAVE", 7, kAvx, 0x7, kAvx2, SimdLevel::sse2},
      {"AVX2 bit without AVX", 7, kOsxsave, 0x7, kAvx2, SimdLevel::sse2},
      {"no leaf 7", 6, kOsxsave | kAvx, 0x7, kAvx2, SimdLevel::sse2},
  };
  for (const Case& c : cases) {
    ToldProcessor processor(c.max_leaf, c.features, c.saved, c.extended);
    EXPECT_EQ(simd_level_name(x86_64_simd_level(processor)), simd_level_name(c.expected)) << c.name;
    EXPECT_FALSE(processor.illegal_instruction) << c.name << ": XGETBV asked without OSXSAVE";
  }
}

#if ACTREP_X86_64_SIMD
// This processor's answers give the level that the compiler's own check finds.
TEST(SimdLevel, TheBestLevelIsAvx2WhereTheCompilersCheckFindsIt) {
  EXPECT_EQ(best_simd_level(), __builtin_cpu_supports("avx2") ? SimdLevel::avx2 : SimdLevel::sse2);
}
#endif

}  // namespace
}  // namespace actrep
