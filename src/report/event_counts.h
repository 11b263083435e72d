// Event counting: which events one item of the activity log records.
//
// An event is known only by a fixed keyword somewhere in an item, compared byte for byte.
// The fifteen keyword_rules are applied to every item in table order; each rule fires at most
// once per item, however often its keyword occurs. One rule takes a call back off the count
// when an item holds "READY", but never below 1.
#ifndef ACTREP_REPORT_EVENT_COUNTS_H_
#define ACTREP_REPORT_EVENT_COUNTS_H_

#include <array>
#include <cstdint>
#include <string_view>

namespace actrep {

// The fourteen running totals of a run; every counter starts at 0.
struct EventCounts {
  std::uint64_t calls = 0;
  std::uint64_t files_downloaded = 0;
  std::uint64_t new_users = 0;
  std::uint64_t messages_left = 0;
  std::uint64_t zmodem_transfers = 0;
  std::uint64_t newsletter_reads = 0;
  std::uint64_t time_exceeded = 0;
  std::uint64_t carrier_drops = 0;
  std::uint64_t bulletins_read = 0;
  std::uint64_t ymodem_transfers = 0;
  std::uint64_t statistics_reads = 0;
  std::uint64_t files_uploaded = 0;
  std::uint64_t comments_left = 0;
  std::uint64_t xmodem_transfers = 0;
  friend bool operator==(const EventCounts&, const EventCounts&) = default;
};

using Counter = std::uint64_t EventCounts::*;

enum class KeywordAction {
  increment,            // add 1
  decrement_above_one,  // subtract 1, only when the counter stands above 1
};

struct KeywordRule {
  std::string_view keyword;
  Counter counter;
  KeywordAction action;
};

inline constexpr std::array<KeywordRule, 15> keyword_rules = {{
    {"--------------", &EventCounts::calls, KeywordAction::increment},
    {"READY", &EventCounts::calls, KeywordAction::decrement_above_one},
    {"downloaded", &EventCounts::files_downloaded, KeywordAction::increment},
    {"New user", &EventCounts::new_users, KeywordAction::increment},
    {"message left", &EventCounts::messages_left, KeywordAction::increment},
    {"Zmodem", &EventCounts::zmodem_transfers, KeywordAction::increment},
    {"Newsletter", &EventCounts::newsletter_reads, KeywordAction::increment},
    {"EXCEEDED", &EventCounts::time_exceeded, KeywordAction::increment},
    {"DROPPING", &EventCounts::carrier_drops, KeywordAction::increment},
    {"Bulletin", &EventCounts::bulletins_read, KeywordAction::increment},
    {"Ymodem", &EventCounts::ymodem_transfers, KeywordAction::increment},
    {"Statistics", &EventCounts::statistics_reads, KeywordAction::increment},
    {"UPLOADED", &EventCounts::files_uploaded, KeywordAction::increment},
    {"Comment", &EventCounts::comments_left, KeywordAction::increment},
    {"Xmodem", &EventCounts::xmodem_transfers, KeywordAction::increment},
}};

// Applies the action of one rule whose keyword an item holds.
inline void apply_rule(EventCounts& counts, const KeywordRule& rule) {
  std::uint64_t& counter = counts.*rule.counter;
  if (rule.action == KeywordAction::increment) {
    ++counter;
  } else if (counter > 1) {
    --counter;
  }
}

// Applies every rule, in table order, to one item (0 to 255 bytes, any bytes).
void count_item(EventCounts& counts, std::string_view item);

}  // namespace actrep

#endif  // ACTREP_REPORT_EVENT_COUNTS_H_
