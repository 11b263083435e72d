// The program's run: open the log and the report, scan the log once, write the report,
// close both.
//
// The order is fixed. The report is created (or emptied) before the log is read, so that a
// run that fails while scanning leaves an empty report rather than yesterday's. The log is
// read item by item and every item is counted; the read comes before the first end test.
#ifndef ACTREP_REPORT_PROGRAM_RUN_H_
#define ACTREP_REPORT_PROGRAM_RUN_H_

#include <cstddef>
#include <span>
#include <string_view>

#include "host/host_files.h"
#include "host/screen.h"
#include "scan/scan_in_parts.h"
#include "scan/log_scan.h"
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
void run_report(ChannelTable& channels, Console& console, const ScanSettings& scan = {});

// What the program runs on.
struct ProgramHost {
  HostFiles& files;
  HostScreen* display;  // nullptr when the process has no terminal
  std::span<const std::string_view> environment;
  ErrorOutput errors_without_display;
  // The processors the process may run on: with ACTREP_THREADS they give the scan's threads.
  std::size_t processors = 1;
  // How the log is scanned, and read: its block size is the channels'. Its threads are not
  // looked at; the run takes them from ACTREP_THREADS and the processors, and starts them
  // through its host_threads (none: the scan runs on one thread). A kind other than
  // in_stretches only in the benchmarks and the tests.
  ScanSettings scan;
};

// The whole program: start-up, the run and its end. Returns the exit status, 0 after a
// normal run, the error number after a RunError.
int actrep_main(const ProgramHost& host);

}  // namespace actrep

#endif  // ACTREP_REPORT_PROGRAM_RUN_H_
