// The start and the end of the run: the start-up settings, the normal end and the one error
// exit.
//
// Every RunError that the program throws is caught here, once. Its message goes on the
// screen at the start of the line below the cursor, the explanation of what failed
// (failure_text.h) on the line below that, and the cursor is left at the start of the next
// line; a display that takes no page gets the two lines as plain text. Both lines also go to
// the error output, in one piece (the explanation cut short when there is no memory left to
// put them together), unless the display showed them and the error output is that display.
// Host text in the explanation is written escaped (support/printable_text.h) on either; valid
// UTF-8 is kept in the plain lines where the display shows UTF-8, and on standard error where
// that is a file, a pipe or a terminal whose locale is UTF-8. Then the channels still open are
// closed oldest first with failures ignored, the screen is handed back, and the process ends
// with the error number as its exit status; a normal run ends the same way with status 0. Only
// one message is ever reported in a run: nothing that happens during the end raises.
#ifndef ACTREP_SUPPORT_TERMINATION_H_
#define ACTREP_SUPPORT_TERMINATION_H_

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "support/console.h"
#include "support/environment_switch.h"
#include "support/run_error.h"
#include "support/text_channel.h"

namespace actrep {

// What the start-up reads from the environment.
struct StartSettings {
  Switch coprocessor = Switch::unset;  // `87`: on a host the arithmetic is the same either way
  Switch snow_check = Switch::unset;   // CGASNOWCHK, kept by the console
};

StartSettings start_up(std::span<const std::string_view> environment);

// "Error", the number text of the error number, " at pgm-ctr:" and the number text of the
// location: "Error 53  at pgm-ctr: 167 ". Made without taking memory from the heap, since the
// error may be that there is none left.
class ErrorMessage {
 public:
  static constexpr std::size_t kCapacity = 64;  // far more than the longest message takes

  explicit ErrorMessage(const RunError& error);
  std::string_view text() const { return {buffer_, size_}; }

 private:
  void append(std::string_view piece);
  char buffer_[kCapacity];
  std::size_t size_ = 0;
};

inline std::string error_message(const RunError& error) {
  return std::string(ErrorMessage(error).text());
}

// What is shown when memory runs out before the run has begun (host/process.h says where),
// and the exit status then.
inline constexpr std::string_view kNoMemoryToStart = "Program too big to fit in memory\n";
inline constexpr int kNoMemoryToStartStatus = error_number::kHostOutOfMemory;

// Where an error message goes when the display does not show it, or is not the error output.
using ErrorOutput = std::function<void(std::string_view text)>;

// Runs `program` and ends the run: closes every channel still open, hands the screen back and
// returns the exit status, 0 after a normal run, the error number after a RunError. Memory that
// runs out in the program is a RunError of its operation; should it run out anywhere else, the
// run ends with 7 all the same.
int run_with_error_exit(ChannelTable& channels, Console& console,
                        const std::function<void()>& program,
                        const ErrorOutput& errors_without_display);

}  // namespace actrep

#endif  // ACTREP_SUPPORT_TERMINATION_H_
