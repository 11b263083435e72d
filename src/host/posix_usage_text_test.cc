#include <gtest/gtest.h>

#include <string_view>

#include "host/usage_text.h"

namespace actrep {
namespace {

// On POSIX only --help and -h ask for the usage: "/?" is a path a batch file may pass on, and
// the error numbers are explained in the manual page.
TEST(PosixUsageText, TakesNoOtherHelpArgumentAndPointsToTheManualPage) {
  const HostUsageText host = host_usage_text();
  EXPECT_TRUE(host.help_arguments.empty());
  EXPECT_NE(host.error_list.find("man actrep"), std::string_view::npos) << host.error_list;
  EXPECT_NE(host.drive_and_display.find("(/ when it is unset or empty)"), std::string_view::npos)
      << host.drive_and_display;
}

}  // namespace
}  // namespace actrep
