/*
 * Searches one item for each table keyword and lets apply_rule change the counters.
 */
#include "report/event_counts.h"

namespace actrep {

void count_item(EventCounts& counts, std::string_view item) {
  for (const KeywordRule& rule : keyword_rules) {
    if (item.find(rule.keyword) != std::string_view::npos) apply_rule(counts, rule);
  }
}

}  // namespace actrep
