#include "scan/log_scan.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "scan/item_splitter.h"
#include "scan/keyword_matcher.h"
#include "scan/scan_kernels.h"
#include "scan/tally.h"

namespace actrep {
namespace {

void scan_in_stretches(ItemReader& reader, EventCounts& counts,
                       std::span<std::uint64_t> followed_calls, Location at, SimdLevel level) {
  const ScanKernels& kernels = scan_kernels(level);
  const auto splitter = std::make_unique<ItemSplitter>(level);
  // A stretch lies within one block: a reader of small blocks needs only small buffers. (The
  // calls log of the longest stretch, 131 KB, is past what the sanitizers' allocator keeps in
  // its pools: there each scan mapped and unmapped it.)
  const std::size_t longest = std::min(reader.block_size(), ItemSplitter::kMaxStretch);
  const auto candidates =
      std::make_unique_for_overwrite<std::uint32_t[]>(keyword_hit_room(longest));
  const auto windows = std::make_unique_for_overwrite<std::uint64_t[]>(longest / 64 + 1);
  const auto tally = std::make_unique<Tally>(counts, followed_calls, longest);
  for (;;) {
    // Take what the splitter can of the block, one stretch after another.
    const ItemReader::Block block = reader.unread_block();
    std::size_t taken = 0;
    for (;;) {
      const std::size_t size = std::min(block.size - taken, ItemSplitter::kMaxStretch);
      const char* stretch = block.data + taken;
      // One pass over the bytes finds the candidates and fills the splitter's masks.
      const ItemClassMasks classes = splitter->classes();
      std::size_t found = kernels.find_candidates_and_classes(stretch, size, candidates.get(),
                                                              classes, windows.get());
      const ItemSplitter::Result split = splitter->split_classified(stretch, size);
      while (found > 0 && candidates[found - 1] >= split.frontier) --found;
      kernels.credit_stretch(*tally, stretch, candidates.get(), windows.get(), found, *splitter,
                             split.frontier);
      const bool block_done = taken + size == block.size;
      taken += split.frontier;
      // A stretch that took nothing holds a single item, one that a quotation mark closes and
      // spaces and tabs follow beyond the stretch: read_item takes it.
      if (block_done || split.frontier == 0) break;
    }
    reader.skip(taken);
    // Then one item the exact way; after it the splitter may begin again.
    if (reader.at_end(at)) break;
    if (const std::optional<std::string_view> item = reader.read_item(at)) {
      tally->credit_item(splitter->fresh_key(), rules_in_item(*item, level));
    }
  }
  tally->finish();
}

}  // namespace

void scan_log(ItemReader& reader, EventCounts& counts, Location at, SimdLevel level) {
  scan_in_stretches(reader, counts, {}, at, level);
}

void scan_log(ScanKind kind, ItemReader& reader, EventCounts& counts,
              std::span<std::uint64_t> followed_calls, Location at, SimdLevel level) {
  if (kind == ScanKind::in_stretches)
    return scan_in_stretches(reader, counts, followed_calls, at, level);
  do {
    if (const std::optional<std::string_view> item = reader.read_item(at)) {
      count_item(counts, *item);
      // Only a part scanned apart follows further calls counts: the search for the rules on
      // calls again is for it alone.
      if (followed_calls.empty()) continue;
      for (const std::size_t rule : {kHyphenRule, kReadyRule}) {
        if (item->find(keyword_rules[rule].keyword) == std::string_view::npos) continue;
        for (std::uint64_t& calls : followed_calls) apply_calls_rule(calls, rule);
      }
    }
  } while (!reader.at_end(at));
}

void scan_log_by_items(ItemReader& reader, EventCounts& counts, Location at) {
  scan_log(ScanKind::by_items, reader, counts, {}, at);
}

}  // namespace actrep
