// Test helpers for splitting and scanning logs: a byte source over a string, and random logs
// dense with what the splitting and the matching must get right (separators of every kind,
// quotation marks at an item's start and in mid-item, leading spaces and tabs, keywords whole,
// cut short and split by separators, runs of hyphens around fourteen, items near the length
// cap, Ctrl-Z).
#ifndef ACTREP_TESTING_TEST_LOGS_H_
#define ACTREP_TESTING_TEST_LOGS_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "support/item_reader.h"
#include "testing/item_cases.h"

namespace actrep::test_logs {

// Serves a byte string, at most the reader's block size a read; counts the reads and can fail
// one of them.
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::optional<int> failing_read = std::nullopt)
      : bytes_(std::move(bytes)), failing_read_(failing_read) {}
  std::size_t read_block(char* buffer, std::size_t size, Location at) override {
    if (failing_read_ == reads++) throw RunError{72, at};
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  int reads = 0;

 private:
  std::string bytes_;
  std::size_t position_ = 0;
  std::optional<int> failing_read_;
};

// Serves bytes that the caller keeps, at most the reader's block size a read: for the fuzzers
// and the benchmarks, which copy no log.
class ViewSource final : public ByteSource {
 public:
  explicit ViewSource(std::string_view bytes) : bytes_(bytes) {}
  std::size_t read_block(char* buffer, std::size_t size, Location) override {
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t position_ = 0;
};

// The bytes with the unprintable ones named, for failure messages.
using ::actrep::show;

// A random log of `pieces`, at least `length` bytes long: each piece taken once or, one time in
// `run_odds`, 1 to `longest_run` times over, so that runs reach the length cap and beyond.
inline std::string log_of_pieces(std::mt19937& random, std::span<const std::string_view> pieces,
                                 std::size_t length, unsigned run_odds, std::size_t longest_run) {
  std::string log;
  while (log.size() < length) {
    const std::string_view piece = pieces[random() % pieces.size()];
    const std::size_t copies = random() % run_odds == 0 ? 1 + random() % longest_run : 1;
    for (std::size_t k = 0; k < copies; ++k) log += piece;
  }
  return log;
}

// A log whose second item the 255-byte cap ends inside `keyword`: its first `inside` bytes end
// the item, after `before` keywords of candidates ("Zmodem " and "Bu " by turns) and filling
// 'x', and the rest begins the next item, which `after` follows. Nothing when the candidates
// do not fit before the keyword.
inline std::optional<std::string> keyword_across_the_cap(std::string_view keyword,
                                                         std::size_t before, std::size_t inside,
                                                         std::string_view after) {
  const std::string line = "Call\r\n";
  std::string log = line;
  for (std::size_t k = 0; k < before; ++k) log += k % 2 == 0 ? "Zmodem " : "Bu ";
  const std::size_t start = line.size() + ItemReader::kMaxItem - inside;
  if (log.size() > start) return std::nullopt;
  log.resize(start, 'x');
  return log + std::string(keyword) + std::string(after);
}

// A random log of about `length` bytes. With `ctrl_z`, one Ctrl-Z lands somewhere in it.
inline std::string random_log(std::mt19937& random, std::size_t length, bool ctrl_z = false) {
  static constexpr std::string_view kPieces[] = {
      "--------------",
      "-------------",
      "---------------",
      "-",
      "READY",
      "REA",
      "DY",
      "downloaded",
      "New user",
      "Newsletter",
      "New ",
      "message left",
      "message  left",
      "Zmodem",
      "Ymodem",
      "Xmodem",
      "modem",
      "EXCEEDED",
      "DROPPING",
      "Bulletin",
      "Bull",
      "etin",
      "Statistics",
      "UPLOADED",
      "Comment",
      "Comments",
      ",",
      ",",
      ", ",
      "\r\n",
      "\r\n",
      "\r",
      "\n",
      "\n\r",
      "\"",
      "\"",
      " \"",
      "\" ",
      "\t",
      " ",
      "   ",
      "x",
      "abc",
      "06:42:17 ",
      "Call #4811",
  };
  constexpr std::size_t kCount = sizeof(kPieces) / sizeof(kPieces[0]);
  std::string log;
  while (log.size() < length) {
    const std::string_view piece = kPieces[random() % kCount];
    if (random() % 40 == 0) {
      // A long run of one piece, to reach the 255-byte cap with keywords about it.
      const std::size_t run = 200 + random() % 120;
      std::string filler = random() % 2 == 0 ? std::string(run, "x-\""[random() % 3]) : "";
      while (filler.size() < run) filler += piece;
      log += filler.substr(0, run);
    } else {
      log += piece;
    }
  }
  log.resize(length);
  if (ctrl_z && length > 0) log[random() % length] = 0x1A;
  return log;
}

}  // namespace actrep::test_logs

#endif  // ACTREP_TESTING_TEST_LOGS_H_
