// The scan of a large log on several processors, with the counts of the scan on one.
//
// The log's data is cut into parts, each scanned on its own thread with positioned reads, and
// the parts' counts are joined in file order. This is exact because of how the data divides
// into items:
// - A part begins at the first byte after a run of CR and LF bytes. A reader that is not
//   inside a quoted item consumes such a run whole, as separators and empty items, so its next
//   item begins there; only a quoted item can run across a line end.
// - So a part that follows one whose end cut no item begins at an item, by induction from the
//   start of the log. A part whose end cut a quoted item tells where the item began, and the
//   scan on one thread takes over from there to the end of the next part.
// - The first Ctrl-Z ends the data: the parts after it are not counted, and their reads can
//   fail nothing.
// - Thirteen counters add up. Calls does not ("READY" takes one off only while calls is above
//   1): a part maps the calls count it starts from to the one it ends with by f(0), and by
//   f(c) = max(c + d, f(1)) for c >= 1, so each part follows calls from 0, 1 and a count too
//   large to reach 1 again, which gives d.
// The first failing read in file order is the one raised; the log's size is taken once, when
// the scan starts, and bytes appended later are not read.
#ifndef ACTREP_SCAN_SCAN_IN_PARTS_H_
#define ACTREP_SCAN_SCAN_IN_PARTS_H_

#include <cstddef>
#include <cstdint>

#include "host/host_files.h"
#include "host/threads.h"
#include "report/event_counts.h"
#include "scan/log_scan.h"
#include "scan/simd_level.h"
#include "support/run_error.h"
#include "support/text_channel.h"

namespace actrep {

// Smaller logs are scanned on one thread: the threads would cost more than they save. Each
// thread costs its start and the first block of its part; a log of a board's kind scanned in
// parts (a thread a part of 1 MiB) gained from about 3.5 MiB on a shared 15-processor
// machine, and from 4 MiB in three rounds of four (bench/run_bench.sh shows the row).
inline constexpr std::uint64_t kMinSizeForThreads = std::uint64_t{4} << 20;

// How a log is scanned, on one thread or in parts.
struct ScanSettings {
  std::size_t threads = 1;  // the scan's threads, the calling one among them; 1: on one thread
  std::uint64_t min_size_for_threads = kMinSizeForThreads;  // below it, on one thread
  std::uint64_t part_size = 0;  // the bytes a part is meant to hold; 0: default_part_size
  std::size_t block_size = ChannelTable::kDefaultBlockSize;  // each part's reader's block
  SimdLevel level = best_simd_level();
  ScanKind kind = ScanKind::in_stretches;  // the same on one thread and in each part
  HostThreads* host_threads = nullptr;     // starts the others; none: on one thread
};

// The parts: as many as eight a thread, so that a thread slowed by other work holds the
// others up little, and none under 1 MiB.
inline constexpr std::uint64_t kMinPartSize = std::uint64_t{1} << 20;
inline constexpr std::size_t kPartsPerThread = 8;

// The part size for a log of `size` bytes on `threads` threads.
std::uint64_t default_part_size(std::uint64_t size, std::size_t threads);

// Counts the items of the first `size` bytes of the data of `handle` (from its start), as
// scan_log would. Every read goes through `files`, which several threads call at once; a
// failing read raises its RunError at `at`. The settings' min_size_for_threads is not looked
// at: the parts are scanned on `settings.threads` threads whatever the size. A thread that
// cannot be started, or that cannot get the memory of a part (std::bad_alloc, or a read that
// fails for the host's memory, 7), leaves its parts to the others, down to this thread alone,
// which takes them after the others have ended; when it cannot either, that failure is thrown.
// Whatever is thrown, `counts` is left as it was; a read's RunError carries what the host told
// of that read.
void scan_in_parts(HostFiles& files, HostHandle handle, std::uint64_t size, EventCounts& counts,
                   Location at, const ScanSettings& settings);

// Counts every item of the reading channel `number`, which stands at the start of its data:
// on one thread (scan_log) when the settings give one thread or the log is smaller than their
// min_size_for_threads, and in parts otherwise, each part read in blocks of the settings'
// block_size (a run gives its channels the same). The size is taken once here; when the host cannot
// tell it, the scan runs on one thread, and when the scan in parts runs out of memory, it is made
// again on one thread from the start.
void scan_whole_log(ChannelTable& channels, ChannelNumber number, EventCounts& counts, Location at,
                    const ScanSettings& settings);

}  // namespace actrep

#endif  // ACTREP_SCAN_SCAN_IN_PARTS_H_
