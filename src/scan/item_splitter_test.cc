#include "scan/item_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/item_reader.h"
#include "testing/test_logs.h"

namespace actrep {
namespace {

using test_logs::show;
using test_logs::StringSource;

struct Item {
  std::string text;
  std::size_t begin;  // offset of its first byte in the log
};

// The non-empty items that read_item gives for `log`, with where each lies: after the spaces
// where the read begins, and after the opening mark of a quoted item.
std::vector<Item> reference_items(const std::string& log) {
  // In one block, so that where the unread bytes begin tells the position in the log.
  StringSource source(log);
  ItemReader reader(source, log.size() + 1);
  reader.start(0);
  const char* const origin = reader.unread_block().data;
  std::vector<Item> items;
  do {
    std::size_t begin = static_cast<std::size_t>(reader.unread_block().data - origin);
    while (begin < log.size() && log[begin] == ' ') ++begin;
    if (begin < log.size() && log[begin] == '"') ++begin;
    const auto item = reader.read_item(0);
    if (item && !item->empty()) items.push_back({std::string(*item), begin});
  } while (!reader.at_end(0));
  return items;
}

std::vector<std::string> texts(const std::vector<Item>& items) {
  std::vector<std::string> result;
  for (const Item& item : items) result.push_back(item.text);
  return result;
}

// Splits the first `size` bytes of `log` and checks the result against read_item: every item
// before the frontier has one key for all its bytes, keys grow from item to item, no item
// straddles the frontier, and read_item begun at the frontier gives the items that read_item
// gives from there on.
ItemSplitter::Result check_split(SimdLevel level, const std::string& log, std::size_t size) {
  std::string bytes = log;
  bytes.append(ItemSplitter::kReadsPast, '"');
  ItemSplitter splitter(level);
  const ItemSplitter::Result result = splitter.split(bytes.data(), size);
  const std::string where = std::string(simd_level_name(level)) + ", log ‹" + show(log) +
                            "›, size " + std::to_string(size);
  EXPECT_LE(result.frontier, size) << where;

  std::vector<Item> after;
  std::optional<std::uint64_t> last_key;
  for (const Item& item : reference_items(log)) {
    if (item.begin >= result.frontier) {
      after.push_back(item);
      continue;
    }
    EXPECT_LE(item.begin + item.text.size(), result.frontier)
        << where << ": item ‹" << show(item.text) << "› straddles the frontier";
    const std::uint64_t key = splitter.key_at(item.begin);
    if (last_key) {
      EXPECT_GT(key, *last_key) << where << ": item ‹" << show(item.text) << "›";
    }
    last_key = key;
    for (std::size_t i = 1; i < item.text.size(); ++i) {
      EXPECT_EQ(splitter.key_at(item.begin + i), key)
          << where << ": byte " << i << " of item ‹" << show(item.text) << "›";
    }
  }
  EXPECT_EQ(texts(reference_items(log.substr(result.frontier))), texts(after)) << where;
  return result;
}

TEST(ItemSplitter, TakesSimpleItemsAndStopsAtTheRest) {
  const std::string x254(254, 'x');
  struct Case {
    std::string log;
    std::size_t frontier;
    bool stopped;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", 10, false},
      {"one\r\ntwo", 5, false},  // the end of the stretch cuts "two"
      {"a, b ,c\r\n", 9, false},
      {"  \"q,1\"  x,y\r\n", 14, false},
      {"ab\"cd\",e\r\n", 10, false},    // a mark in mid-item is data
      {"\"ab\" cd\r\n", 9, false},      // the next item begins after the mark
      {"\"a\"\t \"b\",c,", 11, false},  // and may be quoted itself
      {"x,\"open\r\nquote\"\r\n", 17, false},
      {"x,\"abc\r\n", 2, false},  // no closing mark yet
      {"x,\"abc\"  ", 2, false},  // what follows the mark not yet seen
      {"\tx,y", 3, false},
      {x254 + "x,y,", 258, false},       // 255 bytes: the cap and the comma agree
      {"x," + x254 + "xx,y,", 2, true},  // 256 bytes: stops at the long item
      {"  " + x254 + "xx,y,", 0, true},  // even when spaces would shorten it
      {"x,\"" + x254 + "\",y,", 261, false},
      {"x,\"" + x254 + "x\",y,", 2, true},
      {"x," + std::string(300, 'y'), 2, true},
      {"x," + std::string(250, 'x') + "\"xxxx,y,", 260, false},  // marks in mid-item, 255 bytes
      {"x," + std::string(250, 'x') + "\"xxxxx,y,", 2, true},    // and 256 bytes
      {"", 0, false},
  };
  for (SimdLevel level : available_simd_levels()) {
    for (const Case& c : cases) {
      const ItemSplitter::Result result = check_split(level, c.log, c.log.size());
      EXPECT_EQ(result.frontier, c.frontier)
          << simd_level_name(level) << ", ‹" << show(c.log) << "›";
      EXPECT_EQ(result.stopped, c.stopped) << simd_level_name(level) << ", ‹" << show(c.log) << "›";
    }
  }
}

TEST(ItemSplitter, AgreesWithReadItemOnRandomLogs) {
  std::mt19937 random(3);
  for (int round = 0; round < 600; ++round) {
    const std::string log = test_logs::random_log(random, random() % 1500);
    // A stretch is data up to a Ctrl-Z at most, cut anywhere.
    const std::size_t data_end = std::min(log.find('\x1A'), log.size());
    const std::size_t size = round % 2 == 0 ? data_end : random() % (data_end + 1);
    for (SimdLevel level : available_simd_levels()) {
      check_split(level, log, size);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(ItemSplitter, SplitsAWholeStretch) {
  std::mt19937 random(8);
  const std::string log = test_logs::random_log(random, ItemSplitter::kMaxStretch);
  for (SimdLevel level : available_simd_levels()) {
    const ItemSplitter::Result result = check_split(level, log, log.size());
    EXPECT_GT(result.frontier, 0u) << simd_level_name(level);
  }
}

}  // namespace
}  // namespace actrep
