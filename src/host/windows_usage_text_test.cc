#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "host/usage_text.h"

namespace actrep {
namespace {

// On Windows "/?" and "-?" ask for the usage, as they do of the system's own programs, and the
// error numbers are explained in the README beside actrep.exe, which has no manual page.
TEST(WindowsUsageText, TakesTheSystemsHelpArgumentsAndPointsToTheReadme) {
  const HostUsageText host = host_usage_text();
  EXPECT_EQ(std::vector<std::string_view>(host.help_arguments.begin(), host.help_arguments.end()),
            (std::vector<std::string_view>{"/?", "-?"}));
  EXPECT_NE(host.error_list.find("README.md"), std::string_view::npos) << host.error_list;
  EXPECT_NE(host.drive_and_display.find("root of the current drive"), std::string_view::npos)
      << host.drive_and_display;
}

}  // namespace
}  // namespace actrep
