#include "report/program_run.h"

#include <gtest/gtest.h>

#include "host/memory_files.h"
#include "host/memory_screen.h"
#include "report/report_layout.h"

namespace actrep {
namespace {

using Call = MemoryFiles::Call;
constexpr char kLog[] = "\\WC30\\ACTIVITY.001";
constexpr char kReport[] = "\\WC30\\DISP\\HELLO9.BBS";

struct Outcome {
  int status;
  std::vector<std::string> messages;
};

// A run with no display: error messages go to the error output.
Outcome run(MemoryFiles& host, std::size_t block_size = 64) {
  Outcome outcome;
  outcome.status = actrep_main({
      .files = host,
      .display = nullptr,
      .environment = {},
      .errors_without_display = [&](std::string_view text) { outcome.messages.emplace_back(text); },
      .block_size = block_size,
  });
  return outcome;
}

int run_on_screen(MemoryFiles& host, MemoryScreen& screen) {
  return actrep_main({
      .files = host,
      .display = &screen,
      .environment = {},
      .errors_without_display = [](std::string_view) { ADD_FAILURE() << "error output used"; },
      .block_size = 64,
  });
}

// The counts that a report shows, read back from its count lines.
EventCounts counts_shown(const std::string& report) {
  EventCounts counts;
  std::size_t start = 0;
  for (const ReportLine& row : report_lines) {
    const std::size_t end = report.find("\r\n", start);
    if (row.counter != nullptr) {
      counts.*row.counter = std::stoull(report.substr(start + row.text.size(), end));
    }
    start = end + 2;
  }
  return counts;
}

std::vector<MemoryFiles::CallRecord> closes(const MemoryFiles& host) {
  std::vector<MemoryFiles::CallRecord> result;
  for (const auto& call : host.calls()) {
    if (call.call == Call::close) result.push_back(call);
  }
  return result;
}

TEST(ProgramRun, CountsTheLogAndWritesTheReport) {
  MemoryFiles host;
  host.add_file(kLog,
                "--------------------------------------------\r\n"
                "Call #1, JOHN DOE, 2400 baud\r\n"
                "Read Bulletin #1, Read Bulletin #2\r\n"
                "\"PKZ204G.EXE\" downloaded, Zmodem\r\n"
                "New user questionnaire, Comment to sysop\r\n"
                "--------------------------------------------\r\n"
                "SYSTEM READY\r\n"
                "--------------------------------------------\r\n"
                "1 message left, Ymodem, Xmodem, Statistics, Newsletter\r\n"
                "\"GAME.ZIP\" UPLOADED\r\n"
                "TIME LIMIT EXCEEDED, CARRIER LOST - DROPPING\r\n"
                "\x1A");
  host.add_file(kReport, "yesterday's report that is longer than today's will be");
  const Outcome outcome = run(host);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(outcome.messages.empty());
  EventCounts expected;
  expected.calls = 2;
  expected.bulletins_read = 2;
  expected.files_downloaded = 1;
  expected.zmodem_transfers = 1;
  expected.new_users = 1;
  expected.comments_left = 1;
  expected.messages_left = 1;
  expected.ymodem_transfers = 1;
  expected.xmodem_transfers = 1;
  expected.statistics_reads = 1;
  expected.newsletter_reads = 1;
  expected.files_uploaded = 1;
  expected.time_exceeded = 1;
  expected.carrier_drops = 1;
  const std::string report = host.file(kReport).value();
  EXPECT_EQ(counts_shown(report), expected);
  EXPECT_EQ(report.size(), 1716u);
  const std::vector<MemoryFiles::CallRecord> expected_closes = {{Call::close, kLog},
                                                                {Call::close, kReport}};
  EXPECT_EQ(closes(host), expected_closes);
  EXPECT_EQ(host.open_handles(), 0u);
}

TEST(ProgramRun, LogsWithoutItemsGiveAReportOfZeros) {
  for (const char* log : {"", "\x1A", "    ", "\r\n", "  \r\n  "}) {
    MemoryFiles host;
    host.add_file(kLog, log);
    const Outcome outcome = run(host);
    EXPECT_EQ(outcome.status, 0) << "log ‹" << log << "›";
    EXPECT_EQ(counts_shown(host.file(kReport).value()), EventCounts{}) << "log ‹" << log << "›";
  }
}

TEST(ProgramRun, LastLineWithoutLineEndIsCounted) {
  MemoryFiles host;
  host.add_file(kLog, "Zmodem\r\n\"unclosed Zmodem, DROPPING");
  EXPECT_EQ(run(host).status, 0);
  EventCounts expected;
  expected.zmodem_transfers = 2;
  expected.carrier_drops = 1;
  EXPECT_EQ(counts_shown(host.file(kReport).value()), expected);
}

TEST(ProgramRun, MissingLogLeavesTheReportAlone) {
  MemoryFiles host;
  host.add_file(kReport, "old");
  const Outcome outcome = run(host);
  EXPECT_EQ(outcome.status, 53);
  EXPECT_EQ(outcome.messages, std::vector<std::string>{"Error 53  at pgm-ctr: 167 \n"});
  EXPECT_EQ(host.file(kReport), "old");
  EXPECT_EQ(host.calls().size(), 1u);  // the open of the log, nothing else
}

// One failure per host call of a short run: the number, the location, what the report holds,
// and that the channels still open are closed oldest first with only one message.
TEST(ProgramRun, EachFailingCallEndsTheRunInOrder) {
  const std::string log = std::string(100, 'x') + "\r\nZmodem\r\n";  // two blocks of 64
  MemoryFiles plain;
  plain.add_file(kLog, log);
  ASSERT_EQ(run(plain).status, 0);
  const std::string full_report = plain.file(kReport).value();

  struct Case {
    std::size_t call;
    HostStatus status;
    RunError error;
    const char* report;  // nullptr: no report file; "full": the complete report
    std::vector<std::string> closes;
  };
  const Case cases[] = {
      {0, HostStatus::dos(32), {51, 167}, nullptr, {}},
      {1, HostStatus::critical(11), {72, 167}, nullptr, {kLog}},
      {2, HostStatus::dos(3), {76, 192}, nullptr, {kLog}},
      {2, HostStatus::dos(4), {67, 192}, nullptr, {kLog}},
      {2, HostStatus::critical(0), {70, 192}, nullptr, {kLog}},
      {3, HostStatus::critical(11), {72, 220}, "", {kLog, kReport}},
      {4, HostStatus::dos(8), {7, 220}, "", {kLog, kReport}},
      {5, HostStatus::critical(0), {70, 877}, "", {kLog, kReport}},
      {63, HostStatus::critical(10), {72, 1326}, "full", {kLog, kReport}},
      {64, HostStatus::critical(10), {72, 1332}, "full", {kLog, kReport}},
  };
  for (const Case& c : cases) {
    MemoryFiles host;
    host.add_file(kLog, log);
    host.inject({c.call, c.status});
    // Every close made during the end fails as well: it must not give a second message.
    for (std::size_t later = c.call + 1; later < c.call + 4; ++later) {
      host.inject({later, HostStatus::critical(10)});
    }
    const Outcome outcome = run(host);
    const std::string where = "call " + std::to_string(c.call);
    EXPECT_EQ(outcome.status, c.error.number) << where;
    ASSERT_EQ(outcome.messages.size(), 1u) << where;
    EXPECT_EQ(outcome.messages[0], "Error " + std::to_string(c.error.number) +
                                       "  at pgm-ctr: " + std::to_string(c.error.location) + " \n")
        << where;
    if (c.report == nullptr) {
      EXPECT_FALSE(host.file(kReport).has_value()) << where;
    } else {
      EXPECT_EQ(host.file(kReport), std::string(c.report) == "full" ? full_report : c.report)
          << where;
    }
    std::vector<std::string> closed;
    for (const auto& call : closes(host)) closed.push_back(call.name);
    EXPECT_EQ(closed, c.closes) << where;
    EXPECT_EQ(host.open_handles(), 0u) << where;
  }
}

TEST(ProgramRun, NormalRunLeavesABlankScreen) {
  MemoryFiles host;
  host.add_file(kLog, "Zmodem\r\n");
  MemoryScreen screen({80, 25}, ScreenPosition{20, 4}, std::vector<std::string>(25, "before"));
  EXPECT_EQ(run_on_screen(host, screen), 0);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(screen.line(row), "") << row;
  EXPECT_EQ(screen.cursor().row, 0);
  EXPECT_EQ(screen.cursor().column, 0);
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(screen.finished());
}

TEST(ProgramRun, WhatTheScreenShowsAfterAFailure) {
  struct Case {
    std::size_t call;  // the host call made to fail
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The log cannot be opened: the screen is not cleared; the message goes below the
      // cursor's line.
      {0, {"before", "C:\\BBS> actrep", "Error 53  at pgm-ctr: 167", "before"}},
      // The read fails during the scan: below the progress message.
      {3,
       {"", "", "Reading through ACTIVITY.001 - Please wait", "", "", "Error 72  at pgm-ctr: 220",
        ""}},
      // A write of the report fails (the line end of line 3): on a cleared screen.
      {10, {"", "Error 61  at pgm-ctr: 909", "", ""}},
  };
  for (const Case& c : cases) {
    MemoryFiles host;
    host.add_file(kLog, std::string(100, 'x') + "\r\n");
    if (c.call == 0) {
      host.inject({0, HostStatus::dos(2)});
    } else if (c.call == 3) {
      host.inject({3, HostStatus::critical(11)});
    } else {
      host.inject({c.call, HostStatus::success(), 0});
    }
    MemoryScreen screen({80, 25}, ScreenPosition{1, 15},
                        {"before", "C:\\BBS> actrep", "before", "before"});
    run_on_screen(host, screen);
    for (std::size_t row = 0; row < c.lines.size(); ++row) {
      EXPECT_EQ(screen.line(static_cast<int>(row)), c.lines[row])
          << "call " << c.call << ", row " << row;
    }
  }
}

}  // namespace
}  // namespace actrep
