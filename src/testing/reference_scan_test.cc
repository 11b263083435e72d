#include "testing/reference_scan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace actrep
