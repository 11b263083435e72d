// The end of the run: the normal end and the one error exit.
//
// Every RunError that the program throws is caught here, once. Its message is reported, the
// channels still open are closed oldest first with failures ignored, and the process ends
// with the error number as its exit status; a normal run ends the same way with status 0.
// Only one message is ever reported in a run: nothing that happens during the end raises.
#ifndef ACTREP_SUPPORT_TERMINATION_H_
#define ACTREP_SUPPORT_TERMINATION_H_

#include <functional>
#include <string>
#include <string_view>

#include "support/run_error.h"
#include "support/text_channel.h"

namespace actrep {

// "Error", the number text of the error number, " at pgm-ctr:" and the number text of the
// location: "Error 53  at pgm-ctr: 167 ".
std::string error_message(const RunError& error);

// Runs `program` and ends the run: closes every channel still open and returns the exit
// status, 0 after a normal run. A RunError is reported through `report` first, and its number
// is the status.
int run_to_end(ChannelTable& channels, const std::function<void()>& program,
               const std::function<void(std::string_view message)>& report);

}  // namespace actrep

#endif  // ACTREP_SUPPORT_TERMINATION_H_
