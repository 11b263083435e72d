// The counts in a failure message, each counter by a short name: "{calls 2, down 1, ...}".
#ifndef ACTREP_TESTING_EVENT_COUNTS_TEXT_H_
#define ACTREP_TESTING_EVENT_COUNTS_TEXT_H_

#include <ostream>

#include "report/event_counts.h"

namespace actrep {

std::ostream& operator<<(std::ostream& out, const EventCounts& c);

}  // namespace actrep

#endif  // ACTREP_TESTING_EVENT_COUNTS_TEXT_H_
