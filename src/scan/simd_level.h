// SimdLevel: which vector instructions the log scan may use.
//
// The scan's pass over the bytes is written once and built once per level: a portable one that
// builds and runs anywhere; on x86-64 one with SSE2 (always present there) and one with AVX2
// (used when the processor has it); on aarch64 one with NEON (always present there). Every
// level gives the same results; the tests run each level that the machine has, and a scan can
// be told which one to use.
#ifndef ACTREP_SCAN_SIMD_LEVEL_H_
#define ACTREP_SCAN_SIMD_LEVEL_H_

#include <cstdint>
#include <string_view>
#include <vector>

// The portable level alone on any processor but x86-64 and aarch64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ACTREP_X86_64_SIMD 1
#else
#define ACTREP_X86_64_SIMD 0
#endif
#if defined(__aarch64__) && defined(__ARM_NEON)
#define ACTREP_AARCH64_SIMD 1
#else
#define ACTREP_AARCH64_SIMD 0
#endif

namespace actrep {

enum class SimdLevel {
  portable,  // plain C++, one byte or one 64-bit word at a time
  sse2,      // 16 bytes at a time (x86-64 only)
  avx2,      // 32 bytes at a time (x86-64 processors that have AVX2)
  neon,      // 16 bytes at a time (aarch64 only)
};

// The fastest level this processor runs.
SimdLevel best_simd_level();

// Every level this processor runs, slowest first.
std::vector<SimdLevel> available_simd_levels();

std::string_view simd_level_name(SimdLevel level);

// What an x86-64 processor answers to the questions that the choice of its level asks: CPUID's
// registers for a leaf (subleaf 0), and XGETBV's register-state mask of control register 0,
// which the operating system sets. XGETBV is an illegal instruction on a processor whose CPUID
// does not tell OSXSAVE: the choice asks it only where CPUID does.
class X86Processor {
 public:
  struct Registers {
    std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
  };
  virtual Registers cpuid(std::uint32_t leaf) = 0;
  virtual std::uint64_t xgetbv() = 0;

 protected:
  ~X86Processor() = default;
};

// The level of an x86-64 processor from its answers: AVX2 where it has AVX, AVX2 and the bit
// instructions that the AVX2 code uses (BMI1, BMI2, LZCNT, POPCNT), and the operating system
// keeps the wider registers across a switch of threads (it saves both SSE's and AVX's state);
// SSE2 otherwise.
SimdLevel x86_64_simd_level(X86Processor& processor);

}  // namespace actrep

#endif  // ACTREP_SCAN_SIMD_LEVEL_H_
