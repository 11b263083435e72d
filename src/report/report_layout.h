// Report layout: the "Daily Activity Report" display file that the board shows its callers.
//
// 22 fixed lines in the board's display codes ("@CLS@", colour codes such as "@0F@", the
// macros "@BBS@" and "@SYSOP@"), written literally; the board interprets them. Fourteen lines
// carry a count: the line's text, then the count's number text (" 7 "), then the line end.
// Equal counts always give byte-identical files.
#ifndef ACTREP_REPORT_REPORT_LAYOUT_H_
#define ACTREP_REPORT_REPORT_LAYOUT_H_

#include <array>
#include <string_view>

#include "report/event_counts.h"
#include "support/text_channel.h"

namespace actrep {

struct ReportLine {
  std::string_view text;
  Counter counter;  // the count that follows the text, or nullptr
};

// clang-format off
inline constexpr std::array<ReportLine, 22> report_lines = {{
    {" @CLS@@0D@                          Daily Activity Report ", nullptr},
    {"@09@*************************************************************************", nullptr},
    {"@0F@BBS Name : @0E@@BBS@  @0F@         SYSOP : @0E@@SYSOP@   ", nullptr},
    {"@09@*************************************************************************", nullptr},
    {"@09@*************************************************************************", nullptr},
    {"   @0B@Number of calls ---------------------------------------------->@0F@ ", &EventCounts::calls},
    {"   @0B@Number of messages left -------------------------------------->@0F@ ", &EventCounts::messages_left},
    {"   @0B@Number of comments left -------------------------------------->@0F@ ", &EventCounts::comments_left},
    {"   @0B@Number of new users ------------------------------------------>@0F@ ", &EventCounts::new_users},
    {"   @0B@Number of bulletins read ------------------------------------->@0F@ ", &EventCounts::bulletins_read},
    {"   @0B@Number of times newsletter read ------------------------------>@0F@ ", &EventCounts::newsletter_reads},
    {"   @0B@Number of files downloaded ----------------------------------->@0F@ ", &EventCounts::files_downloaded},
    {"   @0B@Number of Zmodem transfers ----------------------------------->@0F@ ", &EventCounts::zmodem_transfers},
    {"   @0B@Number of Ymodem transfers ----------------------------------->@0F@ ", &EventCounts::ymodem_transfers},
    {"   @0B@Number of Xmodem transfers ----------------------------------->@0F@ ", &EventCounts::xmodem_transfers},
    {"   @0B@Number of files uploaded ------------------------------------->@0F@ ", &EventCounts::files_uploaded},
    {"   @0B@Number of times statistics read ------------------------------>@0F@ ", &EventCounts::statistics_reads},
    {"   @0B@Number of times carrier dropped ------------------------------>@0F@ ", &EventCounts::carrier_drops},
    {"   @0B@Number of times user exceeded his/her time ------------------->@0F@ ", &EventCounts::time_exceeded},
    {"@09@*************************************************************************", nullptr},
    {"@0E@                  Counted from the board's activity log                 ", nullptr},
    {"@09@*************************************************************************", nullptr},
}};
// clang-format on

// Writes the 22 lines on `channel`, open for writing: for each, its text, its count's number
// text when it has one, and the line end, each as one write.
void write_report(ChannelTable& channels, ChannelNumber channel, const EventCounts& counts);

}  // namespace actrep

#endif  // ACTREP_REPORT_REPORT_LAYOUT_H_
