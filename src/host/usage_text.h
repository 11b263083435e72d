// What the program's command line and usage take from the host it runs on: the host's own
// ways of asking for the usage, where drive C: lies when ACTREP_ROOT names no folder, where
// the progress is shown, and where the error numbers are explained. One for each host:
// posix_usage_text.cc and windows_usage_text.cc.
#ifndef ACTREP_HOST_USAGE_TEXT_H_
#define ACTREP_HOST_USAGE_TEXT_H_

#include <span>
#include <string_view>

namespace actrep {

struct HostUsageText {
  // First arguments that ask for the usage besides --help and -h, as the host's own programs
  // take them ("/?" on Windows); an argument of the kind that another host's users pass on
  // from a batch file is not among them.
  std::span<const std::string_view> help_arguments;
  // Follows "Drive C: is the folder named by ACTREP_ROOT" and ends the paragraph, lines
  // ended, the first line within 35 columns.
  std::string_view drive_and_display;
  // Follows "(53 for \"Error 53  at pgm-ctr: 167 \"). " and ends the usage, lines ended, the
  // first line within 38 columns.
  std::string_view error_list;
};

HostUsageText host_usage_text();

}  // namespace actrep

#endif  // ACTREP_HOST_USAGE_TEXT_H_
