// Activity logs made to break a reader, for the tests: each kind at any size, the same bytes
// every time. Keywords are strewn through them so that the counts of a run show whether every
// item was found.
#ifndef ACTREP_TESTING_HOSTILE_LOGS_H_
#define ACTREP_TESTING_HOSTILE_LOGS_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace actrep {

struct HostileLog {
  std::string_view name;
  std::string (*make)(std::size_t size);  // a log of exactly `size` bytes
};

// "binary": NUL, control and high bytes, every byte but Ctrl-Z, line ends and commas among
// them. "long-line": one line without a line end. "ctrl-z": lines of items with a Ctrl-Z in
// the middle of an item halfway through. "quotes": one quotation mark a line, so that quoted
// items run across line ends, and the data ends inside one. "separators": only commas, CRs
// and LFs.
extern const std::array<HostileLog, 5> hostile_logs;

}  // namespace actrep

#endif  // ACTREP_TESTING_HOSTILE_LOGS_H_
