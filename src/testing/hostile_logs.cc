#include "testing/hostile_logs.h"

#include <cstdint>

namespace actrep {
namespace {

constexpr std::array<std::string_view, 8> kKeywords = {"Zmodem",         "downloaded", "READY",
                                                       "--------------", "Bulletin",   "New user",
                                                       "DROPPING",       "Xmodem"};

// Repeats `pattern` to `size` bytes.
std::string repeated(std::string_view pattern, std::size_t size) {
  std::string log;
  log.reserve(size);
  while (log.size() < size) log.append(pattern.substr(0, size - log.size()));
  return log;
}

std::string binary(std::size_t size) {
  std::string log;
  log.reserve(size);
  std::uint32_t state = 12345;
  std::size_t keyword = 0;
  while (log.size() < size) {
    state = state * 1664525u + 1013904223u;
    if ((state >> 24) % 64 == 0) {
      log.append(kKeywords[keyword++ % kKeywords.size()]);
    } else {
      const char byte = static_cast<char>(state >> 16);
      log.push_back(byte == 0x1A ? '\0' : byte);
    }
  }
  log.resize(size);
  return log;
}

std::string long_line(std::size_t size) {
  return repeated("Zmodem downloaded then READY -------------- at 2400 baud; ", size);
}

std::string ctrl_z(std::size_t size) {
  std::string log = repeated("Zmodem, \"Bulletin #1\", New user READY\r\n", size / 2);
  log +=
      "Ymo\x1A"
      "dem, ";
  log += repeated("Xmodem, DROPPING\r\n", size - log.size());
  return log;
}

std::string quotes(std::size_t size) {
  // One quotation mark a line: every quoted item runs on into the next line.
  std::string log = repeated("\"Zmodem, downloaded\r\n", size);
  // An odd number of marks: the last one opens an item that the end of the data cuts off.
  std::size_t marks = 0;
  for (char c : log) marks += c == '"';
  if (marks % 2 == 0 && !log.empty()) log.back() = log.back() == '"' ? 'Z' : '"';
  return log;
}

std::string separators(std::size_t size) { return repeated(",\r\n\n\r,,\r\r\n\n\n,\n\r\r", size); }

}  // namespace

const std::array<HostileLog, 5> hostile_logs = {{
    {"binary", binary},
    {"long-line", long_line},
    {"ctrl-z", ctrl_z},
    {"quotes", quotes},
    {"separators", separators},
}};

}  // namespace actrep
