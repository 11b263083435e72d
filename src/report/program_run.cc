#include "report/program_run.h"

#include "report/event_counts.h"
#include "report/locations.h"
#include "report/progress_display.h"
#include "report/report_layout.h"
#include "report/scan_threads.h"
#include "support/termination.h"

namespace actrep {

void make_report(ChannelTable& channels, Console& console, const ScanSettings& scan) {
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
    scan_whole_log(channels, kLogChannel, counts, locations::kReadItem, scan);
  });
  needing_memory(
      locations::report_line(1).text, [&] { end_progress(console); },
      error_number::kHostOutOfMemory);
  write_report(channels, kReportChannel, counts);
  channels.close_channel(kLogChannel, locations::kCloseLog);
  channels.close_channel(kReportChannel, locations::kCloseReport);
}

int run_program(const ProgramHost& host) {
  const StartSettings settings = start_up(host.environment);
  Console console(host.display, settings.snow_check);
  const ScanSettings scan{
      .threads = scan_threads(host.environment, host.processors),
      .min_size_for_threads = host.min_size_for_threads,
      .part_size = host.part_size,
      .block_size = host.block_size,
      .level = host.level,
      .kind = host.scan_kind,
      .host_threads = host.threads,
  };
  ChannelTable channels(host.files, scan.block_size);
  // The run's callable holds one reference, so that it fits in the std::function's own storage:
  // handing it to the error exit allocates nothing, and so cannot fail outside it.
  const struct {
    ChannelTable& channels;
    Console& console;
    const ScanSettings& scan;
  } run{channels, console, scan};
  return run_with_error_exit(
      channels, console, [&run] { make_report(run.channels, run.console, run.scan); },
      host.errors_without_display);
}

}  // namespace actrep
