// The cases of splitting a log into items, for the tests: each log with the items that a scan
// of it delivers, as the reader's rules give them. The reader's own tests, the plain reference
// scan's tests and the fuzz target's seed corpus all start from this one table.
#ifndef ACTREP_TESTING_ITEM_CASES_H_
#define ACTREP_TESTING_ITEM_CASES_H_

#include <string>
#include <string_view>
#include <vector>

namespace actrep {

// Stands in a case's items for a read that found only spaces before the end of the data: it
// delivers no item, and the scan ends after it.
inline constexpr char kNoItem[] = "<no item>";

struct SplitCase {
  std::string log;
  std::vector<std::string> items;  // every read's item, in order, until the end is told
};

const std::vector<SplitCase>& split_cases();

// The bytes in a readable form for a failure message: CR, LF, TAB and Ctrl-Z by name, other
// control and high bytes as their decimal value.
std::string show(std::string_view bytes);

}  // namespace actrep

#endif  // ACTREP_TESTING_ITEM_CASES_H_
