// The scan of the log: every item of the log's data counted, as fast as memory gives it.
//
// scan_log gives exactly the counts of reading the log item by item (read_item, then
// count_item, then at_end, until at_end tells the end), but takes most of the log a stretch at
// a time, straight from the reader's block: the ItemSplitter marks where items end, the
// keyword matcher finds the keywords of the whole stretch, and each hit is credited to the item
// that holds it, once per item and rule. Within an item the rules keep their table order: the
// "READY" rule sees calls as the hyphens' rule left them for that item. Whatever the splitter
// does not take (an item near the length cap, one that straddles two blocks) is read with
// read_item and matched whole.
//
// The reads are those of the item-by-item loop: the same blocks, in the same order, each
// failure raised at `at`.
#ifndef ACTREP_REPORT_LOG_SCAN_H_
#define ACTREP_REPORT_LOG_SCAN_H_

#include <cstdint>
#include <span>

#include "report/event_counts.h"
#include "support/item_reader.h"
#include "support/run_error.h"
#include "support/simd_level.h"

namespace actrep {

// Counts every item that `reader` delivers from where it stands to the end of its data.
void scan_log(ItemReader& reader, EventCounts& counts, Location at,
              SimdLevel level = best_simd_level());

// The same, following the calls counter from further values as well: the rules on calls change
// each of `more_calls` as they change counts.calls. (A part of the log scanned apart, whose
// calls count at its start is not known yet, is scanned from several.)
void scan_log(ItemReader& reader, EventCounts& counts, std::span<std::uint64_t> more_calls,
              Location at, SimdLevel level = best_simd_level());

// The same, one item at a time: read_item, count_item and at_end, until at_end tells the end.
void scan_log_by_items(ItemReader& reader, EventCounts& counts, Location at);

}  // namespace actrep

#endif  // ACTREP_REPORT_LOG_SCAN_H_
