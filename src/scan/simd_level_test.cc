/*
 * Checks how the x86-64 level is chosen, first against scripted processors and then on the machine
 * that runs the test. A table gives one set of CPUID and XGETBV answers per row; each row builds a
 * ToldProcessor, passes it to x86_64_simd_level, and compares the level returned with the expected
 * one. The fake also records whether XGETBV was asked without OSXSAVE, so the order of the
 * questions is tested along with the result. The last test, built only for x86-64, compares
 * best_simd_level with the compiler's builtin.
 */
#include "scan/simd_level.h"

#include <gtest/gtest.h>

namespace actrep {
namespace {

constexpr std::uint32_t kPopcnt = 1u << 23;   // CPUID 1, ECX
constexpr std::uint32_t kOsxsave = 1u << 27;  // CPUID 1, ECX
constexpr std::uint32_t kAvx = 1u << 28;      // CPUID 1, ECX
constexpr std::uint32_t kBmi1 = 1u << 3;      // CPUID 7, EBX
constexpr std::uint32_t kAvx2 = 1u << 5;      // CPUID 7, EBX
constexpr std::uint32_t kBmi2 = 1u << 8;      // CPUID 7, EBX
// The same bit number as kAvx2, but in another leaf and register, so the two must not be mixed in
// one mask.
constexpr std::uint32_t kLzcnt = 1u << 5;     // CPUID 0x80000001, ECX
// What a processor of the AVX2 level offers.
constexpr std::uint32_t kBasic = kOsxsave | kAvx | kPopcnt;
constexpr std::uint32_t kExtended = kAvx2 | kBmi1 | kBmi2;

// A processor that answers as told, and notes an XGETBV asked where it would fault.
class ToldProcessor final : public X86Processor {
 public:
  // The parameters stand in the order of Case's fields; most share one type, so two swapped
  // arguments would still compile.
  ToldProcessor(std::uint32_t max_leaf, std::uint32_t features, std::uint64_t saved,
                std::uint32_t extended, std::uint32_t max_extended_leaf, std::uint32_t bits)
      : max_leaf_(max_leaf),
        features_(features),
        saved_(saved),
        extended_(extended),
        max_extended_leaf_(max_extended_leaf),
        bits_(bits) {}

  Registers cpuid(std::uint32_t leaf) override {
    // Extended leaves have a maximum of their own and are handled first: as numbers they would all
    // lie above max_leaf_.
    if (leaf >= 0x80000000) {
      if (leaf > max_extended_leaf_) return {};
      if (leaf == 0x80000000) return {.eax = max_extended_leaf_};
      if (leaf == 0x80000001) return {.ecx = bits_};
      return {};
    }
    // A leaf above the maximum answers zeros, whatever the row holds for it: with max_leaf 6, leaf
    // 7 never shows extended_.
    if (leaf > max_leaf_) return {};
    if (leaf == 0) return {.eax = max_leaf_};
    if (leaf == 1) return {.ecx = features_};
    if (leaf == 7) return {.ebx = extended_};
    return {};
  }
  std::uint64_t xgetbv() override {
    // Recorded rather than raised, so the row runs to its end and the test can report it by name.
    if ((features_ & kOsxsave) == 0) illegal_instruction = true;
    return saved_;
  }

  bool illegal_instruction = false;

 private:
  std::uint32_t max_leaf_;
  std::uint32_t features_;
  std::uint64_t saved_;
  std::uint32_t extended_;
  std::uint32_t max_extended_leaf_;
  std::uint32_t bits_;
};

TEST(SimdLevel, TheLevelFollowsTheProcessorsAnswers) {
  constexpr std::uint32_t kAll = 0x80000008;  // the highest extended leaf of today's processors
  struct Case {
    const char* name;
    std::uint32_t max_leaf;
    std::uint32_t features;
    std::uint64_t saved;  // XGETBV's mask: 2 SSE's state, 4 AVX's
    std::uint32_t extended;
    std::uint32_t max_extended_leaf;
    std::uint32_t bits;  // CPUID 0x80000001, ECX
    SimdLevel expected;
  };
  constexpr SimdLevel kAvx2Level = SimdLevel::avx2, kSse2 = SimdLevel::sse2;
  // The choice needs both bits of 0x6 in the mask: 0x7 and 0xE7 keep them, while 0x3 leaves only 2
  // and 0x5 only 4.
  const Case cases[] = {
      {"AVX2, saved by the system", 7, kBasic, 0x7, kExtended, kAll, kLzcnt, kAvx2Level},
      {"AVX2, every state saved", 13, kBasic, 0xE7, kExtended, kAll, kLzcnt, kAvx2Level},
      {"no AVX", 7, kBasic & ~kAvx, 0x7, 0, kAll, kLzcnt, kSse2},
      {"AVX, no AVX2", 7, kBasic, 0x7, kExtended & ~kAvx2, kAll, kLzcnt, kSse2},
      {"AVX without the system's support", 7, kBasic, 0x3, kExtended, kAll, kLzcnt, kSse2},
      {"AVX's state saved but not SSE's", 7, kBasic, 0x5, kExtended, kAll, kLzcnt, kSse2},
      {"AVX2 without OSXSAVE", 7, kBasic & ~kOsxsave, 0x7, kExtended, kAll, kLzcnt, kSse2},
      {"AVX2 bit without AVX", 7, kBasic & ~kAvx, 0x7, kExtended, kAll, kLzcnt, kSse2},
      {"no leaf 7", 6, kBasic, 0x7, kExtended, kAll, kLzcnt, kSse2},
      {"AVX2 without BMI1", 7, kBasic, 0x7, kExtended & ~kBmi1, kAll, kLzcnt, kSse2},
      {"AVX2 without BMI2", 7, kBasic, 0x7, kExtended & ~kBmi2, kAll, kLzcnt, kSse2},
      {"AVX2 without POPCNT", 7, kBasic & ~kPopcnt, 0x7, kExtended, kAll, kLzcnt, kSse2},
      {"AVX2 without LZCNT", 7, kBasic, 0x7, kExtended, kAll, 0, kSse2},
      {"AVX2, no leaf that tells LZCNT", 7, kBasic, 0x7, kExtended, 0x80000000, kLzcnt, kSse2},
  };
  for (const Case& c : cases) {
    // Built anew for each row, so illegal_instruction starts false.
    ToldProcessor processor(c.max_leaf, c.features, c.saved, c.extended, c.max_extended_leaf,
                            c.bits);
    // Compared by name, so a failure prints words such as "sse2".
    EXPECT_EQ(simd_level_name(x86_64_simd_level(processor)), simd_level_name(c.expected)) << c.name;
    EXPECT_FALSE(processor.illegal_instruction) << c.name << ": XGETBV asked without OSXSAVE";
  }
}

#if ACTREP_X86_64_SIMD
// This processor's answers give the level that the compiler's own check finds.
TEST(SimdLevel, TheBestLevelIsAvx2WhereTheCompilersCheckFindsIt) {
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  // best_simd_level asks the processor once and keeps the answer for later calls.
  EXPECT_EQ(best_simd_level(), avx2 ? SimdLevel::avx2 : SimdLevel::sse2);
}
#endif

}  // namespace
}  // namespace actrep
