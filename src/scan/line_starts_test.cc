#include "scan/line_starts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace actrep {
namespace {

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The rule read byte by byte.
std::size_t line_start_by_bytes(const std::string& data, char before) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (is_line_end(i == 0 ? before : data[i - 1]) && !is_line_end(data[i])) return i;
  }
  return data.size();
}

std::string shown(const std::string& data) {
  std::string text;
  for (char c : data) text += c == '\r' ? 'R' : c == '\n' ? 'N' : c == 0 ? '0' : c;
  return text;
}

// Random bytes where line ends are rare, common or nearly everything, at every length up to
// a few of the stretches passed over at once, and at every offset from an aligned buffer,
// against the rule byte by byte.
TEST(LineStarts, FindsTheFirstByteAfterALineEndAtEveryLevel) {
  std::mt19937 random(83);
  const std::string alphabets[] = {std::string("ab,\" -\0", 7) + "\r\n", "x\r\n\n\n\r",
                                   std::string(40, 'z') + "\n", std::string(400, '\0') + "\r"};
  for (const SimdLevel level : available_simd_levels()) {
    for (const std::string& alphabet : alphabets) {
      for (std::size_t size = 0; size <= 1100; ++size) {
        std::string data(size, ' ');
        for (char& c : data) c = alphabet[random() % alphabet.size()];
        for (const char before : {'\n', '\r', 'a'}) {
          const std::size_t offset = random() % 64;
          const std::string placed = std::string(offset, '\n') + data;
          EXPECT_EQ(find_line_start(level, placed.data() + offset, size, before),
                    line_start_by_bytes(data, before))
              << simd_level_name(level) << ", before " << int{before} << ": ‹" << shown(data)
              << "›";
        }
      }
    }
  }
}

// The cases at a window's edges: a line end as the last byte of a window and the start as the
// first of the next; a run of line ends that fills a window; none at all.
TEST(LineStarts, SeesAStartAcrossAWindowsEdge) {
  struct Case {
    std::string data;
    char before;
    std::size_t start;
  };
  const Case cases[] = {
      {std::string(63, 'a') + "\nb", 'a', 64},
      {std::string(63, 'a') + "\r" + std::string(64, '\n') + "c", 'a', 128},
      {"b" + std::string(127, 'a'), '\n', 0},
      {std::string(64, '\n') + std::string(64, 'a'), 'a', 64},
      {std::string(1000, '\0'), '\0', 1000},
      {std::string(1000, '\n'), '\n', 1000},
  };
  for (const SimdLevel level : available_simd_levels()) {
    for (const Case& c : cases) {
      EXPECT_EQ(find_line_start(level, c.data.data(), c.data.size(), c.before), c.start)
          << simd_level_name(level) << ": ‹" << shown(c.data) << "›";
    }
  }
}

}  // namespace
}  // namespace actrep
