#include "report/report_layout.h"

#include <gtest/gtest.h>

#include "testing/memory_files.h"
#include "testing/test_data.h"

namespace actrep {
namespace {

constexpr char kName[] = "\\WC30\\DISP\\HELLO9.BBS";

std::string written_report(const EventCounts& counts) {
  MemoryFiles host;
  ChannelTable channels(host);
  channels.open_for_writing(2, kName, 192);
  write_report(channels, 2, counts);
  channels.close_channel(2, 1332);
  return host.file(kName).value();
}

// The guard of the layout: every count differs from the others, so that two counters exchanged
// in report_lines, or a line moved, differ from the report written out by hand. The run's own
// tests (program_run_test.cc) read counts back through report_lines and cannot see that.
TEST(WriteReport, MatchesTheGoldenReport) {
  EventCounts counts;
  counts.calls = 7;
  counts.messages_left = 12;
  counts.comments_left = 3;
  counts.new_users = 1;
  counts.bulletins_read = 25;
  counts.newsletter_reads = 4;
  counts.files_downloaded = 58;
  counts.zmodem_transfers = 40;
  counts.ymodem_transfers = 9;
  counts.xmodem_transfers = 2;
  counts.files_uploaded = 16777217;
  counts.statistics_reads = 0;
  counts.carrier_drops = 10;
  counts.time_exceeded = 100;
  const std::string expected = test_data("report_golden.bbs");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(written_report(counts), expected);
}

TEST(WriteReport, AllZeroReportIs1716Bytes) {
  const std::string report = written_report({});
  EXPECT_EQ(report.size(), 1716u);
  EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < report.size();) {
    const std::size_t end = report.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 22u);
  const std::string stars = "@09@" + std::string(73, '*');
  for (int line : {2, 4, 5, 20, 22}) EXPECT_EQ(lines[line - 1], stars) << "line " << line;
  for (int line = 6; line <= 19; ++line) {
    EXPECT_EQ(lines[line - 1].size(), 78u) << "line " << line;
    EXPECT_EQ(lines[line - 1][69], '>') << "line " << line;
    // Two spaces before the 0: one ends the line's text, the other begins the number text.
    EXPECT_EQ(lines[line - 1].substr(70), "@0F@  0 ") << "line " << line;
  }
  EXPECT_EQ(lines[20].size(), 76u);
}

}  // namespace
}  // namespace actrep
