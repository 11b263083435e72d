#include "support/termination.h"

#include "support/number_text.h"

namespace actrep {
namespace {

void report_error(const RunError& error, Console& console, const ErrorOutput& errors) {
  const std::string message = error_message(error);
  console.end_screen_line();
  console.write_screen_chars(message);
  // With nowhere to show it, the message must still reach whoever reads the job's output.
  if (!console.has_display()) errors(message + "\n");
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
