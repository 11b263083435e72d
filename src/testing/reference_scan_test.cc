#include "testing/reference_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/text_channel.h"
#include "testing/hostile_logs.h"
#include "testing/item_cases.h"

namespace actrep {
namespace {

// The reference itself follows the rules: it splits every case of the item table as the
// table says.
TEST(ReferenceScan, SplitsEveryItemCase) {
  for (const SplitCase& c : split_cases()) {
    std::vector<std::string> expected;
    for (const std::string& item : c.items) {
      if (item != kNoItem) expected.push_back(item);
    }
    EXPECT_EQ(reference::items(c.log), expected) << "log ‹" << show(c.log) << "›";
  }
}

TEST(ReferenceScan, CountsWithTheFifteenSearches) {
  struct Case {
    std::string log;
    EventCounts counts;
  };
  EventCounts once_an_item;
  once_an_item.calls = 1;
  once_an_item.zmodem_transfers = 1;
  EventCounts every_rule;
  every_rule.calls = 1;  // 2, less 1 for READY
  every_rule.files_downloaded = every_rule.new_users = every_rule.messages_left = 1;
  every_rule.zmodem_transfers = every_rule.newsletter_reads = every_rule.time_exceeded = 1;
  every_rule.carrier_drops = every_rule.bulletins_read = every_rule.ymodem_transfers = 1;
  every_rule.statistics_reads = every_rule.files_uploaded = every_rule.comments_left = 1;
  every_rule.xmodem_transfers = 1;
  const Case cases[] = {
      {"READY --------------\r\n", EventCounts{.calls = 1}},  // never below 1
      {"---------------------------- Zmodem Zmodem\r\n", once_an_item},
      {"--------------\r\n\"-------------- downloaded New user message left Zmodem Newsletter "
       "EXCEEDED DROPPING Bulletin Ymodem Statistics UPLOADED Comment Xmodem READY\"",
       every_rule},
      {"zmodem, ZMODEM, Zmod\r\nem, -------------,-", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reference::counts(c.log), c.counts) << "log ‹" << show(c.log) << "›";
  }
}

// Whole runs on the item table's logs and on random logs of the bytes that matter write the
// reference's report, at every block size, with either scan.
TEST(ReferenceScan, WholeRunsAgreeWithIt) {
  std::vector<std::string> logs;
  for (const SplitCase& c : split_cases()) logs.push_back(c.log);
  const std::vector<std::string> pieces = {"Zmodem",     "READY",    "--------------",
                                           "downloaded", "New user", "message left",
                                           "Comment",    "Xmodem",   "Zmod",
                                           ",",          "\r",       "\n",
                                           "\r\n",       "\"",       " ",
                                           "\t",         "x",        std::string(1, '\0'),
                                           "\xff",       "\x80"};
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    std::string log;
    const std::size_t length = random() % 1500;
    while (log.size() < length) {
      const std::string& piece = pieces[random() % pieces.size()];
      for (unsigned copies = random() % 16 == 0 ? 1 + random() % 300 : 1; copies > 0; --copies) {
        log += piece;
      }
    }
    if (round % 10 == 0) log.insert(random() % (log.size() + 1), "\x1A");
    logs.push_back(log);
  }
  for (const std::string& log : logs) {
    for (std::size_t block : {1, 2, 3, 16, 255, 256, 65536}) {
      for (ScanKind scan : {ScanKind::in_stretches, ScanKind::by_items}) {
        EXPECT_EQ(reference::check_whole_run(log, block, scan), "") << "log ‹" << show(log) << "›";
      }
    }
    for (const std::size_t threads : {2, 3, 8}) {
      for (const std::uint64_t part_size : {1, 30, 400}) {
        for (ScanKind scan : {ScanKind::in_stretches, ScanKind::by_items}) {
          EXPECT_EQ(reference::check_whole_run(log, 16, scan, threads, part_size), "")
              << "log ‹" << show(log) << "›";
        }
      }
    }
  }
}

// A check on several threads scans on several: a log of many lines in small parts starts the
// threads it is given (a check that started none would test the scan on one thread only).
TEST(ReferenceScan, WholeRunsOnSeveralThreadsStartThem) {
  std::string log;
  for (int line = 0; line < 200; ++line) log += "Zmodem downloaded, --------------\r\n";
  for (const std::size_t threads : {2, 4, 8}) {
    std::size_t started = 0;
    EXPECT_EQ(reference::check_whole_run(log, 64, ScanKind::in_stretches, threads, 256,
                                         best_simd_level(), &started),
              "")
        << threads << " threads";
    EXPECT_GT(started, 0u) << threads << " threads";
  }
}

const HostileLog& hostile_log(std::string_view name) {
  for (const HostileLog& log : hostile_logs) {
    if (log.name == name) return log;
  }
  throw std::invalid_argument(std::string(name));
}

// Each hostile log, at a megabyte and, as one line without a line end, at ten: the run reads
// it to its end and counts what the reference counts.
TEST(ReferenceScan, WholeRunsOnHostileLogsAgreeWithIt) {
  for (const HostileLog& hostile : hostile_logs) {
    const std::string log = hostile.make(1 << 20);
    ASSERT_EQ(log.size(), std::size_t{1} << 20) << hostile.name;
    for (std::size_t block : {std::size_t{61}, ChannelTable::kDefaultBlockSize}) {
      EXPECT_EQ(reference::check_whole_run(log, block), "") << hostile.name;
    }
    // On several threads, in parts of odd sizes.
    for (const std::size_t threads : {2, 4, 16}) {
      EXPECT_EQ(reference::check_whole_run(log, 4096, ScanKind::in_stretches, threads, 65'537), "")
          << hostile.name;
    }
  }
  const std::string long_line = hostile_log("long-line").make(10 << 20);
  ASSERT_EQ(long_line.find_first_of(",\r\n"), std::string::npos);
  EXPECT_EQ(reference::check_whole_run(long_line, ChannelTable::kDefaultBlockSize), "");
}

}  // namespace
}  // namespace actrep
