#include "support/termination.h"

#include "support/failure_text.h"
#include "support/number_text.h"

namespace actrep {
namespace {

void report_error(const RunError& error, Console& console, const ErrorOutput& errors) {
  const std::string message = error_message(error);
  const std::string explanation = explanation_line(error);
  console.end_screen_line();
  console.write_screen_chars(message);
  console.end_screen_line();
  console.write_screen_chars(explanation);
  // The shell's prompt that follows the run starts a line of its own. (A line that filled the
  // row has ended already.)
  if (console.state().cursor.column != 0) console.end_screen_line();
  // With nowhere to show them, the lines must still reach whoever reads the job's output: in
  // one piece, so that nothing else comes between them.
  if (!console.has_display()) errors(message + "\n" + explanation + "\n");
}

}  // namespace

StartSettings start_up(std::span<const std::string_view> environment) {
  return {environment_switch(environment, "87"), environment_switch(environment, "CGASNOWCHK")};
}

std::string error_message(const RunError& error) {
  std::string message = "Error" + format_number_text(std::uint64_t{error.number});
  if (error.number < 256) {
    message += " at pgm-ctr:" + format_number_text(std::uint64_t{error.location});
  }
  return message;
}

int run_to_end(ChannelTable& channels, Console& console, const std::function<void()>& program,
               const ErrorOutput& errors_without_display) {
  int status = 0;
  try {
    program();
  } catch (const RunError& error) {
    report_error(error, console, errors_without_display);
    status = error.number;
  }
  channels.close_all_channels();
  console.finish_console();
  return status;
}

}  // namespace actrep
