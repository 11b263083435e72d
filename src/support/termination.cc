#include "support/termination.h"

#include <new>

#include "support/number_text.h"

namespace actrep {
namespace {

void report_error(const RunError& error, Console& console, const ErrorOutput& errors) {
  const ErrorMessage message(error);
  bool shown = console.has_display();
  try {
    console.end_screen_line();
    console.write_screen_chars(message.text());
  } catch (const std::bad_alloc&) {
    shown = false;  // the display had no memory to show it
  }
  // With nowhere to show it, the message must still reach whoever reads the job's output.
  if (!shown) {
    char line[ErrorMessage::kCapacity + 1];
    const std::string_view text = message.text();
    text.copy(line, text.size());
    line[text.size()] = '\n';
    errors({line, text.size() + 1});
  }
}

}  // namespace

StartSettings start_up(std::span<const std::string_view> environment) {
  return {environment_switch(environment, "87"), environment_switch(environment, "CGASNOWCHK")};
}

ErrorMessage::ErrorMessage(const RunError& error) {
  // The number texts are short enough to be held inside their strings, off the heap.
  append("Error");
  append(format_number_text(std::uint64_t{error.number}));
  if (error.number < 256) {
    append(" at pgm-ctr:");
    append(format_number_text(std::uint64_t{error.location}));
  }
}

void ErrorMessage::append(std::string_view piece) {
  size_ += piece.copy(buffer_ + size_, sizeof buffer_ - size_);
}

int run_to_end(ChannelTable& channels, Console& console, const std::function<void()>& program,
               const ErrorOutput& errors_without_display) {
  int status = 0;
  try {
    program();
  } catch (const RunError& error) {
    report_error(error, console, errors_without_display);
    status = error.number;
  } catch (const std::bad_alloc&) {
    // Every operation of the program turns a memory failure into its own RunError; this is the
    // net below them, with no operation to name.
    report_error({error_number::kHostOutOfMemory, 0}, console, errors_without_display);
    status = error_number::kHostOutOfMemory;
  }
  channels.close_all_channels();
  try {
    console.finish_console();
  } catch (const std::bad_alloc&) {
    // The display could not be given its last sequences; the status is what matters now.
  }
  return status;
}

}  // namespace actrep
