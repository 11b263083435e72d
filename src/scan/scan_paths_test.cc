// Each path of the scan (the items, the candidates and classes, the scan in stretches, item by
// item and in parts) against the plain reference, through the check the scan fuzzer makes.
#include "testing/scan_paths.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

#include "testing/hostile_logs.h"
#include "testing/item_cases.h"
#include "testing/test_logs.h"

namespace actrep::reference {
namespace {

// Every path at every level, over blocks and parts that cut items anywhere or nowhere.
void expect_every_path_agrees(const std::string& log) {
  for (const SimdLevel level : available_simd_levels()) {
    for (const std::size_t block_size : {1, 7, 256, 65536}) {
      for (const std::uint64_t part_size : {1, 64}) {
        EXPECT_EQ(check_scan_paths(
                      log, {.level = level, .block_size = block_size, .part_size = part_size}),
                  "")
            << show(log);
      }
    }
  }
}

TEST(ScanPaths, EveryPathAgreesWithTheReferenceOnTheItemCasesAndHostileLogs) {
  for (const SplitCase& c : split_cases()) expect_every_path_agrees(c.log);
  for (const HostileLog& kind : hostile_logs) {
    SCOPED_TRACE(std::string(kind.name) + " log");
    expect_every_path_agrees(kind.make(3000));
  }
}

// A keyword that begins before the length cap and ends after it lies in no item, however many
// candidates come before it in the item: the crediting takes those several at a step, and must
// still stop at each one near the cap. "Comment" holds "me", the start of "message left", a
// candidate of its own where the filter looks at two bytes.
TEST(ScanPaths, AKeywordAcrossTheCapIsNotCountedAfterManyCandidates) {
  for (const std::string keyword : {"Comment", "message left", "Bulletin", "--------------"}) {
    for (std::size_t before = 0; before <= 17; ++before) {
      for (std::size_t cut = 1; cut < keyword.size(); ++cut) {
        const std::optional<std::string> log =
            test_logs::keyword_across_the_cap(keyword, before, cut, "\r\nREADY\r\n");
        if (log) expect_every_path_agrees(*log);
      }
    }
  }
}

// The scan's buffers of candidates and of calls are sized by the reader's block where it is
// shorter than a stretch: a block packed with keywords, and with the two on calls most of all,
// must fit them at every size near the vector kernels' widths (a buffer short by a byte is a
// sanitizer's finding).
TEST(ScanPaths, BuffersSizedByTheBlockHoldABlockFullOfCandidates) {
  std::string log;
  for (int i = 0; log.size() < 1500; ++i) {
    log += i % 5 == 0 ? "\r\n" : ",";
    log += "READYREADY--------------memeREmeZmXmYm";
  }
  for (const SimdLevel level : available_simd_levels()) {
    for (std::size_t block_size = 1; block_size <= 130; ++block_size) {
      EXPECT_EQ(check_scan_paths(log, {.level = level, .block_size = block_size, .part_size = 64}),
                "");
    }
  }
}

}  // namespace
}  // namespace actrep::reference
