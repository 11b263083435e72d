// The scan of the log: every item of the log's data counted, as fast as memory gives it.
//
// scan_log gives exactly the counts of reading the log item by item (read_item, then
// count_item, then at_end, until at_end tells the end), but takes most of the log a stretch at
// a time, straight from the reader's block. Everything of the fast scan lives in src/scan/,
// whose README.md is its map (the stages, and the words for the pieces of the log):
//
//   reader's block (ItemReader, 128 KiB)
//     |  a stretch of up to 16 KiB at a time
//     v
//   one pass over the bytes, 64 at a time (stretch_pass.h; written once over a small vector
//   type whose primitives each level supplies, simd8_*.h; each level's code in one table,
//   scan_kernels.h)
//     |-- byte classes: separators, quotation marks, spaces, a bit mask each
//     |   (item_classes.h)
//     '-- keyword candidates: the positions that may begin a keyword (keyword_matcher.h)
//     |
//     v
//   item ends (ItemSplitter, item_splitter.h): the masks walked into the bytes that end
//   items, the length cap's among them, and a key for each item; stops at the frontier, the
//   item that the end of the stretch cuts
//     |
//     v
//   credits (Tally, tally.h): the candidates that a cap cuts dropped, one added where a cap
//   splits a run of hyphens; each compared with its one keyword (keyword_at) and credited to
//   the item that holds it, once per item and rule
//     |
//     v
//   the next stretch from the frontier; at the end of the block, one item by read_item,
//   matched whole (rules_in_item)
//
// Within an item the rules keep their table order: the "READY" rule sees calls as the hyphens'
// rule left them for that item. What the splitter does not take (an item that straddles two
// blocks, or a quoted one whose trailing spaces and tabs outrun a stretch) is read with
// read_item and matched whole.
//
// The reads are those of the item-by-item loop: the same blocks, in the same order, each
// failure raised at `at`.
#ifndef ACTREP_SCAN_LOG_SCAN_H_
#define ACTREP_SCAN_LOG_SCAN_H_

#include <cstdint>
#include <span>

#include "report/event_counts.h"
#include "scan/simd_level.h"
#include "support/item_reader.h"
#include "support/run_error.h"

namespace actrep {

// Counts every item that `reader` delivers from where it stands to the end of its data.
void scan_log(ItemReader& reader, EventCounts& counts, Location at,
              SimdLevel level = best_simd_level());

// The same, one item at a time: read_item, count_item and at_end, until at_end tells the end.
void scan_log_by_items(ItemReader& reader, EventCounts& counts, Location at);

// Which of the two a run makes: the program always scans in stretches; the benchmarks' build
// with the item-by-item loop (bench/by_items_main.cc) measures the scan against it.
enum class ScanKind { in_stretches, by_items };

// Either, following the calls counter from further values as well: the rules on calls change
// each of `followed_calls` as they change counts.calls. (A part of the log scanned apart, whose
// calls count at its start is not known yet, is scanned from several.)
void scan_log(ScanKind kind, ItemReader& reader, EventCounts& counts,
              std::span<std::uint64_t> followed_calls, Location at,
              SimdLevel level = best_simd_level());

}  // namespace actrep

#endif  // ACTREP_SCAN_LOG_SCAN_H_
