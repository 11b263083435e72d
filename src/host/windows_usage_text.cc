/*
 * Supplies the Windows help switches and the host's share of the usage text, which command_line.cc
 * joins with its own fixed pieces.
 */
#include "host/usage_text.h"

namespace actrep {
namespace {

// Windows programs give their usage for "/?", and many for "-?" too.
constexpr std::string_view kHelpArguments[] = {"/?", "-?"};

}  // namespace

HostUsageText host_usage_text() {
  // Both texts start in mid-sentence, because each continues a line that command_line.cc leaves
  // open.
  return {
      .help_arguments = kHelpArguments,
      .drive_and_display =
          " (the\n"
          "root of the current drive when it is unset or empty). The progress and an\n"
          "error message are shown in the console; an error message goes to standard\n"
          "error as well when that is not the console. Other arguments are ignored.\n",
      .error_list =
          "README.md, beside actrep.exe, lists\n"
          "every error number and what to do about it.\n",
  };
}

}  // namespace actrep
