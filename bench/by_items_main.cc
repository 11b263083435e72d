// actrep_by_items: the program as it is, but with the scan that reads and counts one item at a
// time, which the benchmarks measure the scan against. The same run as actrep's main.
#include <cstdio>

#include "host/environment.h"
#include "host/posix_files.h"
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
      .scan = actrep::ScanKind::by_items,
  });
}
