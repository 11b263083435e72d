#include "host/usage_text.h"

namespace actrep {

HostUsageText host_usage_text() {
  return {
      .drive_and_display =
          " (the\n"
          "root of the current drive when it is unset or empty). The progress and an\n"
          "error message are shown in the console; without one, an error message goes to\n"
          "standard error. Other arguments are ignored.\n",
      .error_list =
          "README.md, beside actrep.exe, lists\n"
          "every error number and what to do about it.\n",
  };
}

}  // namespace actrep
