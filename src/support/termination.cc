#include "support/termination.h"

#include <algorithm>
#include <new>
#include <optional>

#include "support/failure_text.h"
#include "support/number_text.h"
#include "support/printable_text.h"

namespace actrep {
namespace {

// The message and the explanation below it, each with its line end, in one piece, so that
// nothing else comes between them. The explanation holds host text (paths, the host's reason):
// every byte of it that a terminal would act on is written escaped, and valid UTF-8 is kept
// where `keep` says so. Without memory for the whole, the explanation is cut to what a line on
// the stack holds: the message is never lost.
void write_both_lines(std::string_view message, std::string_view explanation, KeepUtf8 keep,
                      const ErrorOutput& errors) {
  std::string lines;
  try {
    lines.reserve(message.size() + kExplanationStart.size() + explanation.size() + 2);
    lines.append(message).append("\n").append(kExplanationStart);
    for_each_printable_piece(explanation, keep, [&](std::string_view piece) { lines += piece; });
    lines += '\n';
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
  bool full = false;
  for_each_printable_piece(explanation, keep, [&](std::string_view piece) {
    const std::size_t room = sizeof line - size - 1;
    // A run of kept bytes may be cut, between two characters; an escape (a few bytes) only
    // goes whole, since half of one would read as something else.
    if (full || (piece.size() > room && piece.size() <= ByteEscape{}.size())) {
      full = true;
      return;
    }
    std::size_t take = std::min(piece.size(), room);
    if (take < piece.size()) {
      while (take > 0 && (static_cast<unsigned char>(piece[take]) & 0xC0) == 0x80) --take;
    }
    size += piece.copy(line + size, take);
    full = piece.size() >= room;
  });
  line[size++] = '\n';
  errors({line, size});
}

// Writes the message and the explanation on the page; returns whether the display showed them.
bool show_on_page(const ErrorMessage& message, std::string_view explanation, Console& console) {
  bool shown = true;
  const auto write = [&](std::string_view chars) {
    console.write_screen_chars(chars);
    shown = shown && console.last_change_shown();
  };
  // The display may have been resized since the page was drawn: the lines wrap at its width.
  console.follow_display_size();
  console.end_screen_line();
  write(message.text());
  console.end_screen_line();
  write(kExplanationStart);
  // The explanation wraps between words, escaped as its display needs: the PC's page has no
  // UTF-8, a terminal whose locale is UTF-8 shows it.
  shown = console.write_host_text(explanation) && shown;
  // The shell's prompt that follows the run starts a line of its own. (A line that filled the
  // row has ended already.)
  if (console.state().cursor.column != 0) console.end_screen_line();
  return shown;
}

// Shows the error on the display; returns whether standard error needs its copy.
bool show_error(const RunError& error, Console& console) {
  const ErrorMessage message(error);
  const std::string_view explanation = explanation_of(error);
  bool shown = false;
  try {
    shown = show_on_page(message, explanation, console);
    // A display that takes no page shows the two lines as they are written elsewhere, with
    // UTF-8 kept only where its locale shows it.
    if (!shown) {
      const KeepUtf8 keep = console.plain_lines_show_utf8() ? KeepUtf8::yes : KeepUtf8::no;
      write_both_lines(message.text(), explanation, keep,
                       [&](std::string_view lines) { shown = console.write_plain_lines(lines); });
    }
  } catch (const std::bad_alloc&) {
    shown = false;  // the display had no memory to show them
  }
  // The lines reach standard error too unless they are already on the terminal it writes to:
  // whoever redirected it (a file, a pipe, another terminal), or reads the job's output when
  // nothing was shown, gets them there.
  return !shown || !console.display_shows_error_output();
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

int run_with_error_exit(ChannelTable& channels, Console& console,
                        const std::function<void()>& program,
                        const ErrorOutput& errors_without_display) {
  std::optional<RunError> failed;
  try {
    program();
  } catch (RunError& error) {
    failed.emplace(std::move(error));
  } catch (const std::bad_alloc&) {
    // Every operation of the program turns a memory failure into its own RunError; this is the
    // net below them, with no operation to name.
    failed.emplace(RunError{error_number::kHostOutOfMemory, 0});
  }
  const bool copy = failed && show_error(*failed, console);
  channels.close_all_channels();
  try {
    console.finish_console();
  } catch (const std::bad_alloc&) {
    // The display could not be given its last sequences; the status is what matters now.
  }
  // The copy on standard error comes last: a pipe there that nobody reads may hold the run, and
  // it then holds neither the report nor the terminal's colours.
  if (copy) {
    const KeepUtf8 keep = console.error_output_takes_utf8() ? KeepUtf8::yes : KeepUtf8::no;
    write_both_lines(ErrorMessage(*failed).text(), explanation_of(*failed), keep,
                     errors_without_display);
  }
  return failed ? failed->number : 0;
}

}  // namespace actrep
