/*
 * Streams the counters as one line in braces, in a fixed order and with zeros included, so that
 * two printed values can be compared label by label; returning the stream lets more output follow.
 */
#include "testing/event_counts_text.h"

namespace actrep {

std::ostream& operator<<(std::ostream& out, const EventCounts& c) {
  return out << "{calls " << c.calls << ", down " << c.files_downloaded << ", new " << c.new_users
             << ", msg " << c.messages_left << ", z " << c.zmodem_transfers << ", news "
             << c.newsletter_reads << ", exc " << c.time_exceeded << ", drop " << c.carrier_drops
             << ", bull " << c.bulletins_read << ", y " << c.ymodem_transfers << ", stat "
             << c.statistics_reads << ", up " << c.files_uploaded << ", comm " << c.comments_left
             << ", x " << c.xmodem_transfers << "}";
}

}  // namespace actrep
