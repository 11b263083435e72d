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

// Where the cap ends items of `log`: the positions right after each item that 255 bytes made
// without a separator or a closing mark.
std::vector<std::size_t> reference_caps(const std::string& log) {
  StringSource source(log);
  ItemReader reader(source, log.size() + 1);
  reader.start(0);
  const char* const origin = reader.unread_block().data;
  std::vector<std::size_t> caps;
  do {
    const auto item = reader.read_item(0);
    const auto after = static_cast<std::size_t>(reader.unread_block().data - origin);
    // A block of the whole log: the item is a view into it.
    if (item && item->size() == ItemReader::kMaxItem &&
        static_cast<std::size_t>(item->data() - origin) + item->size() == after) {
      caps.push_back(after);
    }
  } while (!reader.at_end(0));
  return caps;
}

std::vector<std::string> texts(const std::vector<Item>& items) {
  std::vector<std::string> result;
  for (const Item& item : items) result.push_back(item.text);
  return result;
}

// Splits the first `size` bytes of `log` and checks the result against read_item: every item
// before the frontier has one key for all its bytes, keys grow from item to item, no item
// straddles the frontier, read_item begun at the frontier gives the items that read_item
// gives from there on, and the caps listed are those that read_item meets before the frontier.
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
  std::vector<std::size_t> caps;
  for (const std::size_t cap : reference_caps(log)) {
    if (cap <= result.frontier) caps.push_back(cap);
  }
  EXPECT_EQ(std::vector<std::size_t>(splitter.caps(), splitter.caps() + splitter.cap_count()), caps)
      << where;
  return result;
}

TEST(ItemSplitter, TakesEveryItemBeforeTheOneTheStretchCuts) {
  const std::string x250(250, 'x');
  const std::string x254(254, 'x');
  struct Case {
    std::string log;
    std::size_t frontier;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", 10},
      {"one\r\ntwo", 5},  // the end of the stretch cuts "two"
      {"a, b ,c\r\n", 9},
      {"  \"q,1\"  x,y\r\n", 14},
      {"ab\"cd\",e\r\n", 10},    // a mark in mid-item is data
      {"\"ab\" cd\r\n", 9},      // the next item begins after the mark
      {"\"a\"\t \"b\",c,", 11},  // and may be quoted itself
      {"x,\"open\r\nquote\"\r\n", 17},
      {"x,\"abc\r\n", 2},  // no closing mark yet
      {"x,\"abc\"  ", 2},  // what follows the mark not yet seen
      {"\tx,y", 3},
      // The length cap: 255 bytes end an item, and the next begins at the next byte.
      {x254 + "x,y,", 258},                 // the cap, then an empty item that the comma ends
      {"x," + x254 + "xx,y,", 261},         // 256 bytes: "x" is an item of its own
      {"  " + x254 + "xx,y,", 261},         // counted after the leading spaces
      {"x," + std::string(300, 'y'), 257},  // the stretch cuts the item after the cap
      {"x,\"" + x254 + "\",y,", 261},
      {"x,\"" + x254 + "x\",y,", 258},  // the closing mark opens a quoted item after the cap
      {"x,\"" + x254 + "xx  \"Zmodem\",", 270},  // the spaces after a quoted cap are skipped
      {"x," + x250 + "\"xxxx,y,", 260},          // marks in mid-item, 255 bytes
      {"x," + x250 + "\"xxxxx,y,", 261},         // and 256 bytes
      {std::string(700, '\0') + ",", 701},       // caps at 255 and 510
      {std::string(3000, ' ') + "x,", 3002},     // spaces before an item count for nothing
      {std::string(3000, ' ') + x254 + "xyz", 3255},
      {"\"a\"" + std::string(300, ' '), 0},  // a quoted item whose trailing spaces go on
      {"x," + std::string(300, ' '), 302},   // read_item may begin after an item's spaces
      {"x,  ", 4},
      {"", 0},
  };
  for (SimdLevel level : available_simd_levels()) {
    for (const Case& c : cases) {
      const ItemSplitter::Result result = check_split(level, c.log, c.log.size());
      EXPECT_EQ(result.frontier, c.frontier)
          << simd_level_name(level) << ", ‹" << show(c.log) << "›";
    }
  }
}

// Logs of three kinds, each checked whole and cut anywhere, at every level: long items, runs
// of spaces and quoted items, so that the caps fall in every place of a window and of a stretch;
// logs thick with quotation marks (several quoted items a window, quoted items over windows
// and line ends, spaces and tabs after closing marks up to a window's end, marks in mid-item);
// random logs dense with keywords.
TEST(ItemSplitter, AgreesWithReadItemOnGeneratedLogs) {
  static constexpr std::string_view kLongItems[] = {
      "x", std::string_view("\0", 1), " ", "  ", "\"", ",", "\r\n", "\r", "-", "\t", "q", "Zmodem"};
  static constexpr std::string_view kQuotedItems[] = {"\"", "\"",   "\"\"", " ",     "\t",
                                                      ",",  "\r\n", "ab",   "Zmodem"};
  struct Kind {
    const char* name;
    int rounds;
    std::string (*make)(std::mt19937& random);
  };
  const Kind kinds[] = {
      {"long items", 300,
       [](std::mt19937& random) {
         return test_logs::log_of_pieces(random, kLongItems, 200 + random() % 3000, 4, 400);
       }},
      {"quoted items", 400,
       [](std::mt19937& random) {
         return test_logs::log_of_pieces(random, kQuotedItems, 1 + random() % 700, 8, 70);
       }},
      {"random", 600,
       [](std::mt19937& random) { return test_logs::random_log(random, random() % 1500); }},
  };
  std::mt19937 random(5);
  for (const Kind& kind : kinds) {
    for (int round = 0; round < kind.rounds; ++round) {
      const std::string log = kind.make(random);
      // A stretch is data up to a Ctrl-Z at most, cut anywhere.
      const std::size_t data_end = std::min(log.find('\x1A'), log.size());
      const std::size_t size = round % 2 == 0 ? data_end : random() % (data_end + 1);
      for (SimdLevel level : available_simd_levels()) {
        SCOPED_TRACE(kind.name);
        check_split(level, log, size);
        if (HasFailure()) return;
      }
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
