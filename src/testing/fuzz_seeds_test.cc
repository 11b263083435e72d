// The fuzz targets' seeds replay the logs they are named for: each item-case-NN seed holds, after
// the header the targets read, the log of row NN of the item cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/fuzz_input.h"
#include "testing/item_cases.h"
#include "testing/test_data.h"

namespace actrep {
namespace {

std::string seed_name(std::size_t row) {
  char name[32];
  std::snprintf(name, sizeof name, "item-case-%02zu", row + 1);
  return name;
}

TEST(FuzzSeeds, EachItemCaseSeedHoldsItsRowAfterTheHeader) {
  const std::vector<SplitCase>& cases = split_cases();
  for (std::size_t row = 0; row < cases.size(); ++row) {
    const std::string name = seed_name(row);
    const std::string path = std::string(ACTREP_FUZZ_CORPUS) + "/" + name;
    ASSERT_TRUE(std::filesystem::is_regular_file(path))
        << "no seed " << name << " for row " << row + 1;
    const std::string seed = file_bytes(path);
    ASSERT_GE(seed.size(), reference::kFuzzHeaderSize) << name;
    EXPECT_EQ(show(seed.substr(reference::kFuzzHeaderSize)), show(cases[row].log)) << name;
  }
  // No seed is named for a row that the table no longer has.
  for (const auto& entry : std::filesystem::directory_iterator(ACTREP_FUZZ_CORPUS)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("item-case-")) continue;
    bool known = false;
    for (std::size_t row = 0; row < cases.size(); ++row) known |= name == seed_name(row);
    EXPECT_TRUE(known) << name << " names no row of the item cases";
  }
}

}  // namespace
}  // namespace actrep
