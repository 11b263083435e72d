/*
 * Takes the thread count from the first ACTREP_THREADS entry when its value is valid, and
 * otherwise from the processors.
 */
#include "report/scan_threads.h"

#include <algorithm>

namespace actrep {
namespace {

constexpr std::string_view kSetting = "ACTREP_THREADS=";

// The value as a count from 1 to kMaxThreads, or 0.
std::size_t thread_count(std::string_view value) {
  std::size_t count = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return 0;
    count = count * 10 + static_cast<std::size_t>(c - '0');
    // Tested after each digit, so count is at most 64 before the next multiplication and no digit
    // string can overflow it.
    if (count > kMaxThreads) return 0;
  }
  return count;
}

}  // namespace

std::size_t scan_threads(std::span<const std::string_view> environment, std::size_t processors) {
  for (std::string_view entry : environment) {
    if (!entry.starts_with(kSetting)) continue;
    if (const std::size_t count = thread_count(entry.substr(kSetting.size()))) return count;
    // A later entry of the same name is not tried.
    break;
  }
  // An unknown count of 0 processors still gives 1 thread.
  return std::clamp<std::size_t>(processors, 1, kDefaultMaxThreads);
}

}  // namespace actrep
