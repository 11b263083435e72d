#include "support/item_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "testing/item_cases.h"
#include "testing/test_logs.h"

namespace actrep {
namespace {

using test_logs::StringSource;

// What the scan of the program gets from `log`: every read's item, in order, until at_end
// tells the end. A read that finds only spaces before the end shows as kNoItem.
std::vector<std::string> scan(const std::string& log, std::size_t block_size) {
  StringSource source(log);
  ItemReader reader(source, block_size);
  reader.start(1);
  std::vector<std::string> items;
  do {
    auto item = reader.read_item(2);
    items.push_back(item ? std::string(*item) : kNoItem);
  } while (!reader.at_end(3) && items.size() < 100000);
  // The end, once told, stays: a further read is an error.
  EXPECT_TRUE(reader.at_end(3));
  try {
    reader.read_item(4);
    ADD_FAILURE() << "a read after the end delivered something";
  } catch (const RunError& error) {
    EXPECT_EQ(error, (RunError{62, 4}));
  }
  return items;
}

TEST(ItemReader, SplitsLogsIntoItemsWhateverTheBlockSize) {
  for (std::size_t block : {1, 2, 3, 5, 7, 128, 65536}) {
    for (const SplitCase& c : split_cases()) {
      std::vector<std::string> expected = c.items;
      EXPECT_EQ(scan(c.log, block), expected) << "log ‹" << show(c.log) << "›, block " << block;
    }
  }
}

TEST(ItemReader, CommaAtTheEndOfABlockIsNoEnd) {
  std::string log = std::string(127, 'a') + "," + "Zmodem\r\n";
  ASSERT_EQ(log[127], ',');
  StringSource source(log);
  ItemReader reader(source, 128);
  reader.start(1);
  EXPECT_EQ(reader.read_item(1).value(), std::string(127, 'a'));
  EXPECT_FALSE(reader.at_end(1));
  EXPECT_EQ(reader.read_item(1).value(), "Zmodem");
  EXPECT_TRUE(reader.at_end(1));
}

TEST(ItemReader, ReadsNothingAfterCtrlZ) {
  StringSource source("a\r\n\x1A" + std::string(1000, 'b'));
  ItemReader reader(source, 8);
  reader.start(1);
  EXPECT_EQ(reader.read_item(1).value(), "a");
  EXPECT_TRUE(reader.at_end(1));
  EXPECT_EQ(source.reads, 1);
}

// Random logs made of the bytes that matter split the same at every block size.
TEST(ItemReader, NoResultDependsOnTheBlockSize) {
  std::mt19937 random(7);
  // The last, Ctrl-Z, in a third of the logs.
  static constexpr std::string_view kBytes[] = {"a", "Z", " ", "\"", ",", "\r", "\n", "\t", "\x1A"};
  for (int round = 0; round < 400; ++round) {
    const std::span<const std::string_view> bytes(kBytes, std::size(kBytes) - (round % 3 != 0));
    const std::string log = test_logs::log_of_pieces(random, bytes, random() % 700, 8, 300);
    const std::vector<std::string> whole = scan(log, 1 << 16);
    for (std::size_t block : {1, 2, 3, 4, 5, 13, 64, 255, 256}) {
      ASSERT_EQ(scan(log, block), whole) << "log ‹" << show(log) << "›, block " << block;
    }
  }
}

}  // namespace
}  // namespace actrep
