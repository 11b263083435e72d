#include "report/report_layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "host/memory_files.h"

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

std::string golden(const char* name) {
  std::ifstream in(std::string(ACTREP_TESTDATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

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
  const std::string expected = golden("report_golden.bbs");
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
    EXPECT_EQ(lines[line - 1].substr(70), "@0F@  0 ") << "line " << line;
  }
  EXPECT_EQ(lines[20].size(), 76u);
}

struct FailedReport {
  RunError error;
  std::string file;
};

// Writes the all-zero report with its write number `write` (from 0) taking only `accepted`
// bytes of its piece.
FailedReport report_failing_at(std::size_t write, std::size_t accepted) {
  MemoryFiles host;
  host.inject({1 + write, HostStatus::success(), accepted});  // call 0 is the create
  ChannelTable channels(host);
  channels.open_for_writing(2, kName, 192);
  FailedReport result{{0, 0}, {}};
  try {
    write_report(channels, 2, {});
  } catch (const RunError& error) {
    result.error = error;
  }
  result.file = host.file(kName).value();
  return result;
}

// Each of the report's 58 writes, made to fail in turn, names its own call and leaves the
// file holding every byte before it and the part of it that the disk took.
TEST(WriteReport, EveryWriteFailsAtItsOwnLocation) {
  const Location expected[58] = {
      877,  879,  892,  894,  907,  909,  922,  924,  937,  939,  952,  959,  961,  976,  983,
      985,  1000, 1007, 1009, 1024, 1031, 1033, 1048, 1055, 1057, 1072, 1079, 1081, 1096, 1103,
      1105, 1120, 1127, 1129, 1144, 1151, 1153, 1168, 1175, 1177, 1192, 1199, 1201, 1216, 1223,
      1225, 1240, 1247, 1249, 1264, 1271, 1273, 1288, 1290, 1303, 1305, 1318, 1320};
  const std::string full = written_report({});
  std::size_t before = 0;  // bytes of the writes before this one
  for (std::size_t write = 0; write < 58; ++write) {
    const FailedReport none = report_failing_at(write, 0);
    EXPECT_EQ(none.error, (RunError{61, expected[write]})) << "write " << write;
    EXPECT_EQ(none.file, full.substr(0, before)) << "write " << write;
    const FailedReport one = report_failing_at(write, 1);
    EXPECT_EQ(one.error, (RunError{61, expected[write]})) << "write " << write;
    EXPECT_EQ(one.file, full.substr(0, before + 1)) << "write " << write;
    // The next write begins where a failure of it keeps everything before it.
    before = write + 1 < 58 ? report_failing_at(write + 1, 0).file.size() : full.size();
    EXPECT_GT(before, none.file.size()) << "write " << write << " wrote nothing";
  }
}

}  // namespace
}  // namespace actrep
