/*
 * Supplies the POSIX wording of the help as fixed strings, with nothing looked up at run time.
 */
#include "host/usage_text.h"

namespace actrep {

HostUsageText host_usage_text() {
  // The second piece starts in mid-sentence, so it must still read on from the text put before it.
  return {
      .help_arguments = {},  // none but --help and -h on POSIX
      .drive_and_display =
          "\n"
          "(/ when it is unset or empty); names are found in any case. The progress and\n"
          "an error message are shown on the terminal; an error message also goes to\n"
          "standard error when that is not the terminal, and only there without one.\n"
          "Other arguments are ignored.\n",
      .error_list =
          "`man actrep` lists every error\n"
          "number and what to do about it.\n",
  };
}

}  // namespace actrep
