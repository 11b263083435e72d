/*
 * Runs scan_threads over a table of environments and processor counts. Both are passed in as
 * arguments, so the results depend neither on the machine nor on the environment the test runs in.
 */
#include "report/scan_threads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace actrep {
namespace {

TEST(ScanThreads, ComeFromTheSettingOrElseTheProcessors) {
  struct Case {
    std::vector<std::string_view> environment;
    std::size_t processors;
    std::size_t threads;
  };
  // Each row with an entry has 8 processors, and no accepted setting is 8: a result of 8 there
  // means that the default was taken, any other that the setting was.
  const Case cases[] = {
      {{}, 1, 1},
      {{}, 4, 4},
      {{}, 15, 15},
      {{}, 64, 16},  // at most 16 by default
      {{}, 0, 1},
      {{"ACTREP_THREADS=1"}, 8, 1},
      {{"ACTREP_THREADS=3"}, 8, 3},
      {{"ACTREP_THREADS=32"}, 8, 32},  // more than the processors when asked
      {{"ACTREP_THREADS=64"}, 8, 64},
      {{"ACTREP_THREADS=007"}, 8, 7},
      // Ignored: the default holds.
      {{"ACTREP_THREADS=65"}, 8, 8},
      {{"ACTREP_THREADS=0"}, 8, 8},
      {{"ACTREP_THREADS="}, 8, 8},
      {{"ACTREP_THREADS=-2"}, 8, 8},
      {{"ACTREP_THREADS=+2"}, 8, 8},
      {{"ACTREP_THREADS= 2"}, 8, 8},
      {{"ACTREP_THREADS=2 "}, 8, 8},
      {{"ACTREP_THREADS=two"}, 8, 8},
      {{"ACTREP_THREADS=99999999999999999999999"}, 8, 8},
      {{"ACTREP_THREADSX=2"}, 8, 8},
      {{"actrep_threads=2"}, 8, 8},
      {{"PATH=/bin", "ACTREP_THREADS=2"}, 8, 2},
  };
  for (const Case& c : cases) {
    // The entries are joined for the failure message, which would otherwise not tell which row
    // failed.
    std::string shown;
    for (std::string_view entry : c.environment) shown += std::string(entry) + " ";
    EXPECT_EQ(scan_threads(c.environment, c.processors), c.threads)
        << "environment " << shown << "processors " << c.processors;
  }
}

}  // namespace
}  // namespace actrep
