// How many threads the scan of the log uses.
//
// By default one a processor that the process may run on, at most kDefaultMaxThreads: past
// that the host's copying of the log, not the scan, sets the pace. ACTREP_THREADS=N, N a
// decimal number from 1 to kMaxThreads, sets the count instead (1: the scan on one thread);
// any other value (empty, 0, signs, spaces, other characters, more than kMaxThreads) is
// ignored and the default holds.
#ifndef ACTREP_REPORT_SCAN_THREADS_H_
#define ACTREP_REPORT_SCAN_THREADS_H_

#include <cstddef>
#include <span>
#include <string_view>

namespace actrep {

inline constexpr std::size_t kDefaultMaxThreads = 16;
inline constexpr std::size_t kMaxThreads = 64;

// The threads for a scan, from the environment's entries ("NAME=value") and the processors
// the process may run on.
std::size_t scan_threads(std::span<const std::string_view> environment, std::size_t processors);

}  // namespace actrep

#endif  // ACTREP_REPORT_SCAN_THREADS_H_
