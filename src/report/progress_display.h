// The progress display: one message on the screen while the log is read, and a cleared
// screen once the scan is over. The report itself is never shown.
#ifndef ACTREP_REPORT_PROGRESS_DISPLAY_H_
#define ACTREP_REPORT_PROGRESS_DISPLAY_H_

#include "support/console.h"

namespace actrep {

inline constexpr char kProgressMessage[] = "Reading through ACTIVITY.001 - Please wait";

// The screen before the scan: cleared, then the message on a line of its own with two empty
// lines above it and one below.
void show_progress(Console& console);

// The screen after the scan: cleared.
void end_progress(Console& console);

}  // namespace actrep

#endif  // ACTREP_REPORT_PROGRESS_DISPLAY_H_
