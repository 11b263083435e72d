/*
 * Checks count_item on single items, comparing the whole set of counters each time so that a
 * change to a wrong counter shows too. The first test covers matching and the order of the rules
 * from chosen starting counts; the second covers the link from each keyword to its counter.
 */
#include "report/event_counts.h"

#include <gtest/gtest.h>

#include <string>

namespace actrep {
namespace {

// One call of count_item: the item, the counts it starts from and the counts it must leave. The
// item is a std::string because one case holds a zero byte, which a plain C string would end at.
struct CountCase {
  std::string item;
  EventCounts before;
  EventCounts after;
};

// Works on its own copy of counts and returns it, so calls can be nested to set several counters:
// the downloaded and Zmodem case sets one in the inner call and the other in the outer.
EventCounts with(Counter counter, std::uint64_t value, EventCounts counts = {}) {
  counts.*counter = value;
  return counts;
}

TEST(CountItem, AppliesEveryRuleOnceInTableOrder) {
  using C = EventCounts;
  // Exactly as long as the keyword of the first rule: 13 hyphens must not match, and 40 must still
  // count one call, not two.
  const std::string hyphens14(14, '-');
  const CountCase cases[] = {
      {"", {}, {}},
      {hyphens14, {}, with(&C::calls, 1)},
      {std::string(13, '-'), {}, {}},
      {std::string(40, '-'), {}, with(&C::calls, 1)},
      {"READY", {}, {}},
      {"READY", with(&C::calls, 1), with(&C::calls, 1)},
      {"READY", with(&C::calls, 2), with(&C::calls, 1)},
      {"READY", with(&C::calls, 5), with(&C::calls, 4)},
      {"READ", with(&C::calls, 5), with(&C::calls, 5)},
      {hyphens14 + "READY", {}, with(&C::calls, 1)},  // raised to 1, which is not above 1
      {"READY" + hyphens14, with(&C::calls, 1), with(&C::calls, 1)},  // 2, then 1 again
      {"uploaded", {}, {}},
      {"UPLOADED", {}, with(&C::files_uploaded, 1)},
      {"Downloaded", {}, {}},
      {"downloaded", {}, with(&C::files_downloaded, 1)},
      {"Comments", {}, with(&C::comments_left, 1)},
      {"New users", {}, with(&C::new_users, 1)},
      {"message  left", {}, {}},
      {"1 message left", {}, with(&C::messages_left, 1)},
      {"Zmodem Zmodem", {}, with(&C::zmodem_transfers, 1)},
      {"FILE.ZIP downloaded, Zmodem",
       {},
       with(&C::zmodem_transfers, 1, with(&C::files_downloaded, 1))},
      {"Bulle", {}, {}},
      {"tin", {}, {}},
      {"Newsletter", {}, with(&C::newsletter_reads, 1)},
      {"TIME EXCEEDED", {}, with(&C::time_exceeded, 1)},
      {"CARRIER LOST, DROPPING", {}, with(&C::carrier_drops, 1)},
      {"Read Bulletin #3", {}, with(&C::bulletins_read, 1)},
      {"Ymodem-G", {}, with(&C::ymodem_transfers, 1)},
      {"Statistics", {}, with(&C::statistics_reads, 1)},
      {"Xmodem/CRC", {}, with(&C::xmodem_transfers, 1)},
      {std::string("\0Xmodem\xff", 8), {}, with(&C::xmodem_transfers, 1)},
      {"zmodem XMODEM bulletin", {}, {}},
      {"Zmodem", with(&C::zmodem_transfers, 16777216), with(&C::zmodem_transfers, 16777217)},
  };
  for (const CountCase& c : cases) {
    EventCounts counts = c.before;
    count_item(counts, c.item);
    // Equality covers all the counters of EventCounts, so the ones a case does not mention must
    // keep their starting values.
    EXPECT_EQ(counts, c.after) << "item ‹" << c.item << "›";
  }
}

// Each keyword, written out here rather than taken from the table, moves its own counter and
// no other, from counts that are all 3.
TEST(CountItem, EveryKeywordFeedsItsCounterAlone) {
  using C = EventCounts;
  // The expected values start from 3: a rule that adds gives 4, and READY, which subtracts only
  // above 1, gives 2. From 0 or 1 READY would change nothing and its case would prove nothing.
  const struct {
    const char* keyword;
    Counter counter;
    std::uint64_t after;
  } cases[] = {
      {"--------------", &C::calls, 4},        {"READY", &C::calls, 2},
      {"downloaded", &C::files_downloaded, 4}, {"New user", &C::new_users, 4},
      {"message left", &C::messages_left, 4},  {"Zmodem", &C::zmodem_transfers, 4},
      {"Newsletter", &C::newsletter_reads, 4}, {"EXCEEDED", &C::time_exceeded, 4},
      {"DROPPING", &C::carrier_drops, 4},      {"Bulletin", &C::bulletins_read, 4},
      {"Ymodem", &C::ymodem_transfers, 4},     {"Statistics", &C::statistics_reads, 4},
      {"UPLOADED", &C::files_uploaded, 4},     {"Comment", &C::comments_left, 4},
      {"Xmodem", &C::xmodem_transfers, 4},
  };
  // Positional values, one for each counter; a counter added to EventCounts without a value here
  // would start at 0 instead of 3.
  const EventCounts threes = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  for (const auto& c : cases) {
    EventCounts counts = threes;
    // The x on either side puts the keyword inside the item, so a match only at its start, at its
    // end or on the whole item would fail.
    count_item(counts, "x" + std::string(c.keyword) + "x");
    EXPECT_EQ(counts, with(c.counter, c.after, threes)) << c.keyword;
  }
}

}  // namespace
}  // namespace actrep
