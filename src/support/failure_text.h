// The explanation line of the error exit: what failed, in plain words for the sysop.
//
// The error message gives only a number and a location. The line below it says which
// operation failed on which file, the host path that was tried and the host's reason, so that
// the sysop knows what to fix: "actrep: cannot open the log C:\WC30\ACTIVITY.001
// (/srv/bbs/c/WC30/ACTIVITY.001): No such file or directory". Each error number the run can
// give has a fixed text as well, for an error that the host or the support explains no
// further.
#ifndef ACTREP_SUPPORT_FAILURE_TEXT_H_
#define ACTREP_SUPPORT_FAILURE_TEXT_H_

#include <string>
#include <string_view>

#include "host/host_files.h"
#include "support/run_error.h"

namespace actrep {

// The fixed text of an error number, such as "the file does not exist" for 53; a general one
// for a number the run never gives.
std::string_view error_reason(ErrorNumber number);

// A DOS name as the sysop knows it, with the drive: "\WC30\DISP" -> "C:\WC30\DISP".
std::string with_drive(std::string_view dos_name);

// What failed when `operation` ("open", "create", "read", "write", "close") on the file
// `dos_name` (upper-cased, as the host was given it) raised `number`, from the facts the host
// `host` tells of it. `label` names the file for the sysop ("the log"); it may be empty. Every
// fact is worded here alone, the same on every host but where the remedy differs by host.
std::string channel_failure_text(std::string_view operation, std::string_view label,
                                 std::string_view dos_name, const HostFailure& failure,
                                 ErrorNumber number, HostKind host = kThisHost);

// `error`, raised by `operation` on the file `dos_name`, with its explanation: the words of
// channel_failure_text for the host's facts that it carries. An error already explained is
// left as it is; without memory for the words, it stays unexplained.
RunError explained(RunError error, std::string_view operation, std::string_view label,
                   std::string_view dos_name);

// The line that follows the error message: kExplanationStart, then explanation_of the error,
// its explanation or, when it has none, the fixed text of its number. Neither takes memory, as
// the error may be that there is none left.
inline constexpr std::string_view kExplanationStart = "actrep: ";
std::string_view explanation_of(const RunError& error);

}  // namespace actrep

#endif  // ACTREP_SUPPORT_FAILURE_TEXT_H_
