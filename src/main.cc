// actrep: counts the day's events in the board's activity log and writes the Daily Activity
// Report display file. It takes no arguments.
#include <cstdio>

#include "host/environment.h"
#include "host/posix_files.h"
#include "host/processors.h"
#include "host/terminal.h"
#include "report/program_run.h"

int main() {
  actrep::PosixFiles files(actrep::drive_root());
  const std::unique_ptr<actrep::Terminal> terminal = actrep::Terminal::open_controlling();
  const std::vector<std::string_view> environment = actrep::environment_entries();
  return actrep::actrep_main({
      .files = files,
      .display = terminal.get(),
      .environment = environment,
      .errors_without_display =
          [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); },
      .processors = actrep::usable_processors(),
  });
}
