#include "report/program_run.h"

#include "report/event_counts.h"
#include "report/locations.h"
#include "report/log_scan.h"
#include "report/report_layout.h"
#include "support/termination.h"

namespace actrep {

void run_report(ChannelTable& channels) {
  EventCounts counts;
  channels.open_for_reading(kLogChannel, kLogName, locations::kOpenLog);
  channels.open_for_writing(kReportChannel, kReportName, locations::kOpenReport);
  scan_log(channels.reader(kLogChannel, locations::kReadItem), counts, locations::kReadItem);
  write_report(channels, kReportChannel, counts);
  channels.close_channel(kLogChannel, locations::kCloseLog);
  channels.close_channel(kReportChannel, locations::kCloseReport);
}

int actrep_main(HostFiles& host, const std::function<void(std::string_view)>& report,
                std::size_t block_size) {
  ChannelTable channels(host, block_size);
  return run_to_end(
      channels, [&] { run_report(channels); }, report);
}

}  // namespace actrep
