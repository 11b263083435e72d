/*
 * Writes the report by walking the report_lines table, which alone decides text, order and
 * counters; the loop pairs each row with the locations passed to its writes.
 */
#include "report/report_layout.h"

#include "report/locations.h"

namespace actrep {

void write_report(ChannelTable& channels, ChannelNumber channel, const EventCounts& counts) {
  for (int line = 1; line <= static_cast<int>(report_lines.size()); ++line) {
    const ReportLine& row = report_lines[line - 1];
    const locations::ReportLineLocations at = locations::report_line(line);
    channels.write_text(channel, row.text, at.text);
    // The counter is a pointer to member, applied here to the caller's counts.
    if (row.counter != nullptr) channels.write_number(channel, counts.*row.counter, at.count);
    channels.end_line(channel, at.line_end);
  }
}

}  // namespace actrep
