#include "report/program_run.h"

#include "report/event_counts.h"
#include "report/locations.h"
#include "report/progress_display.h"
#include "report/report_layout.h"
#include "scan/scan_threads.h"
#include "support/termination.h"

namespace actrep {

void run_report(ChannelTable& channels, Console& console, const LogScanPlan& plan) {
  EventCounts counts;
  channels.open_for_reading(kLogChannel, kLogName, locations::kOpenLog, kLogLabel);
  channels.open_for_writing(kReportChannel, kReportName, locations::kOpenReport, kReportLabel);
  // The screen's work cannot fail but for the display's memory: that failure counts as one of
  // the host at the operation the screen announces, reading the log or writing the report.
  needing_memory(
      locations::kReadItem, [&] { show_progress(console); }, error_number::kHostOutOfMemory);
  // The scan's working memory is the memory of the items it reads, and of its threads and
  // parts: a thread's failure reaches this one, which raises it.
  needing_memory(locations::kReadItem, [&] {
    scan_whole_log(channels, kLogChannel, counts, locations::kReadItem, plan);
  });
  needing_memory(
      locations::report_line(1).text, [&] { end_progress(console); },
      error_number::kHostOutOfMemory);
  write_report(channels, kReportChannel, counts);
  channels.close_channel(kLogChannel, locations::kCloseLog);
  channels.close_channel(kReportChannel, locations::kCloseReport);
}

int actrep_main(const ProgramHost& host) {
  const StartSettings settings = start_up(host.environment);
  Console console(host.display, settings.snow_check);
  ChannelTable channels(host.files, host.block_size);
  // The run's callable holds one reference, so that it fits in the std::function's own storage:
  // handing it to the error exit allocates nothing, and so cannot fail outside it.
  const struct {
    ChannelTable& channels;
    Console& console;
    LogScanPlan plan;
  } run{channels,
        console,
        {.threads = scan_threads(host.environment, host.processors),
         .min_size = host.min_size_for_threads,
         .part_size = host.part_size,
         .level = host.level,
         .kind = host.scan}};
  return run_to_end(
      channels, console, [&run] { run_report(run.channels, run.console, run.plan); },
      host.errors_without_display);
}

}  // namespace actrep
