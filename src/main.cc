// actrep: counts the day's events in the board's activity log and writes the Daily Activity
// Report display file. It takes no arguments but --help and --version.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "entry.h"
#include "host/process.h"
#include "report/command_line.h"
#include "support/termination.h"

int main(int argc, char** argv) {
  actrep::prepare_process();
  // Throwing takes memory too: with none left, not even for the exception that reports it,
  // the run-time ends here rather than by an abort with no error number.
  std::set_terminate([] {
    actrep::write_error_output(actrep::kNoMemoryToStart);
    std::_Exit(actrep::kNoMemoryToStartStatus);
  });
  try {
    // --help and --version come before anything else: they open no file and leave the
    // terminal be.
    if (const std::optional<std::string> answer = actrep::command_line_answer(argc, argv)) {
      const bool written = std::fwrite(answer->data(), 1, answer->size(), stdout) == answer->size();
      return std::fflush(stdout) == 0 && written ? 0 : actrep::kAnswerNotWritten;
    }
    return actrep::run_on_host();
  } catch (const std::bad_alloc&) {
    // Memory ran out before the run began (the run itself ends every memory failure as a
    // run-time error): the program cannot start.
    actrep::write_error_output(actrep::kNoMemoryToStart);
    return actrep::kNoMemoryToStartStatus;
  }
}
