// A deliberately plain model of the scan, kept for the tests and the fuzz target.
//
// The items of a log are taken one byte at a time, straight from the rules of reading an item,
// with none of the reader's blocks, buffers or searches; each item is then given the fifteen
// keyword searches, written out one by one in their order. The program is checked against it:
// a whole run on any log must write the report of the counts that it gives.
#ifndef ACTREP_TESTING_REFERENCE_SCAN_H_
#define ACTREP_TESTING_REFERENCE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/event_counts.h"
#include "scan/log_scan.h"
#include "scan/scan_in_parts.h"
#include "scan/simd_level.h"

namespace actrep::reference {

// The items that a scan of `log` delivers, in order.
std::vector<std::string> items(std::string_view log);

// The counts that those items give.
EventCounts counts(std::string_view log);
EventCounts counts(const std::vector<std::string>& items);

// The report that a run writes for `counts`.
std::string report(const EventCounts& counts);

// The settings of a scan for a failure message: "4 threads, parts of 300, blocks of 64, avx2".
std::string settings_text(const ScanSettings& settings);

// Runs the whole program on `log` in memory, reading it in blocks of `block_size` and scanning
// as `scan` tells (with `threads` of 2 or more, on that many threads, in parts of `part_size`
// bytes, whatever the log's size) at the vector level `level`, and tells how the run differs
// from the reference: an empty text when it ends normally and writes the report of the
// reference's counts.
// The threads the run started go to `threads_started` where it is given.
std::string check_whole_run(std::string_view log, std::size_t block_size,
                            ScanKind scan = ScanKind::in_stretches, std::size_t threads = 1,
                            std::uint64_t part_size = 0, SimdLevel level = best_simd_level(),
                            std::size_t* threads_started = nullptr);

}  // namespace actrep::reference

#endif  // ACTREP_TESTING_REFERENCE_SCAN_H_
