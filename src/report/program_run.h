// The program's run: open the log and the report, scan the log once, write the report,
// close both.
//
// The order is fixed. The log is opened and its first block read, then the report is created
// (or emptied), and only then is the rest of the log read: a log that is missing or fails in
// its first block leaves the earlier report as it was, and a run that fails later in the scan
// leaves an empty report rather than yesterday's. Every item of the log is counted; the read
// comes before the first end test.
//
// From main to the report the stages are: compose_and_run (entry.h, the composition root:
// this host's files, display and threads), run_program (here: the start-up settings, the
// channels and the scan's settings, each built once), run_with_error_exit (the single error exit,
// support/termination.h) and make_report (here: the run itself).
#ifndef ACTREP_REPORT_PROGRAM_RUN_H_
#define ACTREP_REPORT_PROGRAM_RUN_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "host/host_files.h"
#include "host/screen.h"
#include "host/threads.h"
#include "scan/log_scan.h"
#include "scan/scan_in_parts.h"
#include "scan/simd_level.h"
#include "support/console.h"
#include "support/termination.h"
#include "support/text_channel.h"

namespace actrep {

inline constexpr char kLogName[] = "\\wc30\\activity.001";
inline constexpr char kReportName[] = "\\wc30\\disp\\hello9.bbs";
inline constexpr ChannelNumber kLogChannel = 1;
inline constexpr ChannelNumber kReportChannel = 2;
// How the explanation of a failure names the two files.
inline constexpr char kLogLabel[] = "the log";
inline constexpr char kReportLabel[] = "the report";

// The run itself, from the first open to the last close; the log is scanned as `scan` says.
// Throws the RunError of a failing operation.
void make_report(ChannelTable& channels, Console& console, const ScanSettings& scan = {});

// What the program runs on.
struct ProgramHost {
  HostFiles& files;
  HostScreen* display;  // nullptr when the process has no terminal
  std::span<const std::string_view> environment;
  ErrorOutput errors_without_display;
  // The processors the process may run on: with ACTREP_THREADS they give the scan's threads.
  std::size_t processors = 1;
  // Starts the scan's other threads; none: the scan runs on one thread.
  HostThreads* threads = nullptr;
  // The block of every channel's reader, and of each part's reader in a scan in parts.
  std::size_t block_size = ChannelTable::kDefaultBlockSize;
  // How the log is scanned: the program takes these defaults; the tests and the benchmarks
  // choose others.
  std::uint64_t min_size_for_threads = kMinSizeForThreads;
  std::uint64_t part_size = 0;  // 0: default_part_size
  SimdLevel level = best_simd_level();
  ScanKind scan_kind = ScanKind::in_stretches;
};

// The whole program: start-up, the run and its end. Returns the exit status, 0 after a
// normal run, the error number after a RunError.
int run_program(const ProgramHost& host);

}  // namespace actrep

#endif  // ACTREP_REPORT_PROGRAM_RUN_H_
