#include "support/termination.h"

#include <new>

#include "support/failure_text.h"
#include "support/number_text.h"

namespace actrep {
namespace {

// The message and the explanation below it, each with its line end, in one piece for the error
// output, so that nothing else comes between them. Without memory for the whole, the
// explanation is cut to what a line on the stack holds: the message is never lost.
void write_both_lines(std::string_view message, std::string_view explanation,
                      const ErrorOutput& errors) {
  std::string lines;
  try {
    lines.reserve(message.size() + kExplanationStart.size() + explanation.size() + 2);
    lines.append(message).append("\n").append(kExplanationStart).append(explanation) += '\n';
  } catch (const std::bad_alloc&) {
    lines.clear();
  }
  if (!lines.empty()) {
    errors(lines);
    return;
  }
  char line[ErrorMessage::kCapacity + 512];
  std::size_t size = message.copy(line, ErrorMessage::kCapacity);
  line[size++] = '\n';
  size += kExplanationStart.copy(line + size, sizeof line - size);
  size += explanation.copy(line + size, sizeof line - size - 1);
  line[size++] = '\n';
  errors({line, size});
}

void report_error(const RunError& error, Console& console, const ErrorOutput& errors) {
  const ErrorMessage message(error);
  const std::string_view explanation = explanation_of(error);
  bool shown = console.has_display();
  try {
    console.end_screen_line();
    console.write_screen_chars(message.text());
    console.end_screen_line();
    console.write_screen_chars(kExplanationStart);
    console.write_screen_chars(explanation);
    // The shell's prompt that follows the run starts a line of its own. (A line that filled the
    // row has ended already.)
    if (console.state().cursor.column != 0) console.end_screen_line();
  } catch (const std::bad_alloc&) {
    shown = false;  // the display had no memory to show them
  }
  // With nowhere to show them, the lines must still reach whoever reads the job's output.
  if (!shown) write_both_lines(message.text(), explanation, errors);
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
