// What the program's usage says of the host it runs on: where drive C: lies when ACTREP_ROOT
// names no folder, where the progress is shown, and where the error numbers are explained.
// One text for each host: posix_usage_text.cc and windows_usage_text.cc.
#ifndef ACTREP_HOST_USAGE_TEXT_H_
#define ACTREP_HOST_USAGE_TEXT_H_

#include <string_view>

namespace actrep {

struct HostUsageText {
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
