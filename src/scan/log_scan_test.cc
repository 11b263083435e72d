#include "scan/log_scan.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "scan/item_splitter.h"
#include "testing/event_counts_text.h"
#include "testing/test_logs.h"

namespace actrep {
namespace {

using test_logs::show;
using test_logs::StringSource;

struct Outcome {
  EventCounts counts;
  int reads = 0;
  std::optional<RunError> error;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  out << o.counts << ", " << o.reads << " reads";
  if (o.error) out << ", error " << o.error->number << " at " << o.error->location;
  return out;
}

// Scans `log` from the opening of its reader to the end, fast at `level` or, without one, item
// by item; then makes sure the end is told, as the run's loop would leave it. A failure ends
// the outcome; the counts are then left out, since the run reports none.
Outcome scan(const std::string& log, std::size_t block_size, std::optional<SimdLevel> level,
             EventCounts counts = {}, std::optional<int> failing_read = std::nullopt) {
  StringSource source(log, failing_read);
  ItemReader reader(source, block_size);
  Outcome outcome;
  try {
    reader.start(1);
    if (level) {
      scan_log(reader, counts, 2, *level);
    } else {
      scan_log_by_items(reader, counts, 2);
    }
    outcome.counts = counts;
    EXPECT_TRUE(reader.at_end(3));
    reader.read_item(4);
    ADD_FAILURE() << "a read after the scan delivered something";
  } catch (const RunError& error) {
    outcome.error = error;
    if (error.location != 4) outcome.counts = {};
  }
  outcome.reads = source.reads;
  return outcome;
}

constexpr std::size_t kBlockSizes[] = {1, 2, 3, 7, 64, 255, 256, 4096, 65536};

// The fast scan at every level counts `log` in blocks of `block` as the item-by-item loop
// does, from the calls count `calls`: the same counts, reads and error.
void expect_every_level_as_the_loop(const std::string& log, std::size_t block, std::uint64_t calls,
                                    const std::string& where) {
  EventCounts start;
  start.calls = calls;
  const Outcome expected = scan(log, block, std::nullopt, start);
  for (SimdLevel level : available_simd_levels()) {
    EXPECT_EQ(scan(log, block, level, start), expected)
        << where << ", " << simd_level_name(level) << ", block " << block << ", calls " << calls;
  }
}

TEST(LogScan, CountsAsTheItemByItemLoop) {
  const std::string h14(14, '-');
  const std::string x249(249, 'x');
  // Logs dense with keywords, which are credited a window at a time where each keyword lies
  // in an item of its own: an item that goes on from one such window into the next with the
  // same keyword again, or after a near miss, a window that follows a gap, and the rules on
  // calls among them.
  std::string zmodems;
  for (int i = 0; i < 8; ++i) zmodems += "Zmodem,";
  std::string calls_items;
  for (int i = 0; i < 12; ++i) calls_items += i % 3 == 0 ? "READY," : h14 + ",";
  const std::string logs[] = {
      zmodems + "Zmodemxx" + "Zmodem," + zmodems + "\r\n",
      zmodems + "Zmodemxx" + "Ymodem," + zmodems + "\r\n",
      zmodems + "Zmodxxyy" + "Zmodem\r\n",  // a near miss, then the keyword in its item
      zmodems + std::string(70, ' ') + "Zmodem" + zmodems + "\r\n",
      zmodems + "READY" + h14 + "," + zmodems + h14 + "READY," + zmodems + "\r\n",
      calls_items + zmodems + calls_items + "\r\n",
      "",
      "   ",
      "\x1A",
      "\r\n",
      h14 + "READY\r\n",
      "READY" + h14 + "\r\n",
      "READY\r\n" + h14 + "\r\nREADY\r\n" + h14 + "\r\n" + h14 + "READY\r\n",
      std::string(78, '-') + "\r\n00:00:05 Nightly maintenance, SYSTEM READY\r\n",
      "Bulle,tin\r\nBulletin,Bulletin Bulletin\r\n",
      "\"Zmodem, Ymodem\", Xmodem\r\n",
      "\"a\"Zmodem\r\n\"b\"  \t\"Ymodem,\" Xmodem\r\n",
      "06:47:55 \"PKZ204G.EXE\" downloaded, Zmodem, 202574 bytes\r\n",
      "06:42:17 Call #4811, \"BAKER, ANNE\", from Springfield, IL, 14400 baud\r\n",
      x249 + "Zmodem\r\n",        // 255 bytes: counted
      x249 + "xZmodem\r\n",       // the cap cuts the keyword
      x249 + "xxZmodem\r\n",      // the cap cuts the keyword
      x249 + "xxxxxxZmodem\r\n",  // the second item holds it
      "\"" + x249 + "Zmodem\"\r\n",
      "\"" + x249 + "xZmodem\",Xmodem\r\n",
      std::string(300, '-') + "READY\r\n",
      "Zmodem\x1AYmodem\r\n",
      "Zmodem\r\nYmodem",
      "\"unclosed Zmodem, DROPPING",
      "New users, Newsletter, New use, message left, message  left\r\n",
      "EXCEEDED,DROPPING,Statistics,UPLOADED,Comment,Xmodem,downloaded\n\r",
  };
  for (const std::string& log : logs) {
    for (std::uint64_t calls : {0, 1, 2, 5}) {
      for (std::size_t block : kBlockSizes) {
        expect_every_level_as_the_loop(log, block, calls, "log ‹" + show(log) + "›");
      }
    }
  }
}

TEST(LogScan, AgreesWithTheItemByItemLoopOnRandomLogs) {
  std::mt19937 random(17);
  for (int round = 0; round < 300; ++round) {
    const std::string log = test_logs::random_log(random, random() % 2000, round % 4 == 0);
    const std::uint64_t calls = random() % 3;
    expect_every_level_as_the_loop(log, kBlockSizes[random() % std::size(kBlockSizes)], calls,
                                   "log ‹" + show(log) + "›");
    if (HasFailure()) return;
  }
}

// Blocks of several stretches, and stretches that end anywhere in a block.
TEST(LogScan, AgreesOverManyStretches) {
  std::mt19937 random(23);
  const std::string log = test_logs::random_log(random, 300 * 1024);
  for (std::size_t block : {std::size_t{7919}, ItemSplitter::kMaxStretch, std::size_t{65536},
                            std::size_t{256 * 1024}}) {
    expect_every_level_as_the_loop(log, block, 0, "a random log of 300 KiB");
  }
}

// Long lines, as a runaway line or a block of NUL bytes gives, where the length cap ends most
// items: keywords and runs of hyphens at every distance from a cap, runs of spaces before
// items, quoted items that the cap ends (whose closing mark then opens the next).
TEST(LogScan, AgreesWithTheItemByItemLoopOnLongLines) {
  const std::string h14(14, '-');
  struct Kind {
    const char* name;
    std::string unit;  // repeated, with a shift of 0 to 300 bytes in front
  };
  const Kind kinds[] = {
      {"NUL bytes", std::string(5000, '\0') + "\r\n"},
      {"text", "Zmodem downloaded then READY at 2400 baud; "},
      {"hyphens", std::string(40, '-') + "x" + std::string(300, '-') + "READY" + h14},
      {"keywords", "DROPPINGZmodemReadyREADYNew userXmodemBulletin" + h14},
      {"spaces", std::string(700, ' ') + "Zmodem" + std::string(260, ' ') + "x" + h14 + ","},
      {"quotes", "\"Zmodem\"\"\"x\"  \"READY, \r\n" + std::string(250, 'y') + "\"\"Bulletin"},
      {"quoted caps", "\"" + std::string(255, 'q') + "\"Zmodem\"" + std::string(240, 'r') + h14},
      {"tabs after quotes", "\"a\"" + std::string(300, '\t') + "Zmodem\"b\"  \t\t,READY"},
      // more spaces after a closing mark than a stretch holds
      {"a long run after a quote", "\"a\"" + std::string(20'000, ' ') + "Zmodem\r\n"},
  };
  std::mt19937 random(31);
  for (const Kind& kind : kinds) {
    for (int round = 0; round < 6; ++round) {
      std::string log(random() % 300, round % 2 == 0 ? 'x' : ' ');
      while (log.size() < 12'000) log += kind.unit;
      for (std::uint64_t calls : {0, 3}) {
        for (std::size_t block : {std::size_t{61}, std::size_t{4096}, std::size_t{65536}}) {
          expect_every_level_as_the_loop(
              log, block, calls, std::string(kind.name) + ", shift " + std::to_string(round));
          if (HasFailure()) return;
        }
      }
    }
  }
}

// An item that the 255-byte cap ends: a keyword whose bytes straddle the cap lies in no item,
// and is not credited, however many candidates come before it in the item (the tally passes
// those a group at a time) and whether a false candidate lies within it ("me" in "Comment").
TEST(LogScan, AKeywordAcrossTheCapIsNotCreditedAfterAnyNumberOfCandidates) {
  const std::string after =
      " Xmodem Ymodem Bulletin Zmodem Comment Statistics READY downloaded "
      "Newsletter DROPPING\r\n";
  for (const KeywordRule& rule : keyword_rules) {
    const std::string keyword(rule.keyword);
    for (std::size_t before = 0; before < 16; ++before) {
      for (std::size_t inside = 1; inside < keyword.size(); ++inside) {
        const std::string log =
            test_logs::keyword_across_the_cap(keyword, before, inside, after).value();
        for (const std::size_t block : {std::size_t{4096}, std::size_t{65536}}) {
          expect_every_level_as_the_loop(log, block, 0,
                                         "\"" + keyword + "\" with " + std::to_string(inside) +
                                             " bytes before the cap after " +
                                             std::to_string(before) + " candidates");
          if (HasFailure()) return;
        }
      }
    }
  }
}

TEST(LogScan, ReadFailuresAreRaisedAsByTheItemByItemLoop) {
  std::mt19937 random(29);
  const std::string log = test_logs::random_log(random, 1000);
  const int reads = scan(log, 64, std::nullopt).reads;
  ASSERT_EQ(reads, 17);  // sixteen blocks, then the end of the file
  for (int failing = 1; failing < reads; ++failing) {
    const Outcome expected = scan(log, 64, std::nullopt, {}, failing);
    ASSERT_EQ(expected.error, (RunError{72, 2})) << "failing read " << failing;
    for (SimdLevel level : available_simd_levels()) {
      EXPECT_EQ(scan(log, 64, level, {}, failing), expected)
          << simd_level_name(level) << ", failing read " << failing;
    }
  }
}

}  // namespace
}  // namespace actrep
