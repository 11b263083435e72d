// actrep: counts the day's events in the board's activity log and writes the Daily Activity
// Report display file. It takes no arguments but --help and --version.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "entry.h"
#include "host/process.h"
#include "host/threads.h"
#include "report/command_line.h"
#include "support/termination.h"

int main(int argc, char** argv) {
  const bool output_closed = actrep::prepare_process();
  // A stack too small for the run is memory the program cannot start with.
  if (!actrep::main_stack_suffices()) {
    actrep::write_error_output(actrep::kNoMemoryToStart);
    return actrep::kNoMemoryToStartStatus;
  }
  // Throwing takes memory too: with none left, not even for the exception that reports it,
  // the run-time ends here rather than by an abort with no error number.
  std::set_terminate([] {
    actrep::show_start_failure(actrep::kNoMemoryToStart);
    std::_Exit(actrep::kNoMemoryToStartStatus);
  });
  try {
    // --help and --version come before anything else: they open no file and leave the
    // terminal be.
    if (const std::optional<std::string> answer = actrep::command_line_answer(argc, argv)) {
      // A closed standard output has been reopened on /dev/null, where the answer would be
      // lost with no sign of it.
      if (output_closed) return actrep::kAnswerNotWritten;
      const bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
      return std::fflush(stdout) == 0 && written ? 0 : actrep::kAnswerNotWritten;
    }
    return actrep::compose_and_run(argc > 1 ? argv[1] : "");
  } catch (const std::bad_alloc&) {
    // Memory ran out before the run began (the run itself ends every memory failure as a
    // run-time error): the program cannot start.
    actrep::show_start_failure(actrep::kNoMemoryToStart);
    return actrep::kNoMemoryToStartStatus;
  }
}
