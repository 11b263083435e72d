#include "report/program_run.h"

#include "report/event_counts.h"
#include "report/locations.h"
#include "report/log_scan.h"
#include "report/progress_display.h"
#include "report/report_layout.h"
#include "scan/scan_threads.h"
#include "support/termination.h"

namespace actrep {

void run_report(ChannelTable& channels, Console& console, const LogScanPlan& plan) {
  EventCounts counts;
  channels.open_for_reading(kLogChannel, kLogName, locations::kOpenLog);
  channels.open_for_writing(kReportChannel, kReportName, locations::kOpenReport);
  show_progress(console);
  scan_whole_log(channels, kLogChannel, counts, locations::kReadItem, plan);
  end_progress(console);
  write_report(channels, kReportChannel, counts);
  channels.close_channel(kLogChannel, locations::kCloseLog);
  channels.close_channel(kReportChannel, locations::kCloseReport);
}

int actrep_main(const ProgramHost& host) {
  const StartSettings settings = start_up(host.environment);
  Console console(host.display, settings.snow_check);
  ChannelTable channels(host.files, host.block_size);
  const LogScanPlan plan{.threads = scan_threads(host.environment, host.processors),
                         .min_size = host.min_size_for_threads,
                         .part_size = host.part_size};
  return run_to_end(
      channels, console, [&] { run_report(channels, console, plan); }, host.errors_without_display);
}

}  // namespace actrep
