// actrep_by_items: the program as it is, but with the scan that reads and counts one item at a
// time, which the benchmarks measure the scan against. The same start as actrep's main, and
// the same host as the program's composition root (posix_entry.cc), put together here with
// the item-by-item scan.
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "host/environment.h"
#include "host/posix_files.h"
#include "host/posix_terminal.h"
#include "host/process.h"
#include "host/processors.h"
#include "host/threads.h"
#include "report/program_run.h"
#include "support/termination.h"

namespace {

int run_by_items() {
  using namespace actrep;
  PosixFiles files(drive_root(), drive_root_setting({}));
  const std::unique_ptr<Terminal> terminal = Terminal::open_controlling();
  const std::vector<std::string_view> environment = environment_entries();
  const std::unique_ptr<HostThreads> threads = make_host_threads();
  return run_program({
      .files = files,
      .display = terminal.get(),
      .environment = environment,
      .errors_without_display = write_error_output,
      .processors = usable_processors(),
      .threads = threads.get(),
      .scan_kind = ScanKind::by_items,
  });
}

}  // namespace

int main() {
  actrep::prepare_process();
  std::set_terminate([] {
    actrep::write_error_output(actrep::kNoMemoryToStart);
    std::_Exit(actrep::kNoMemoryToStartStatus);
  });
  try {
    return run_by_items();
  } catch (const std::bad_alloc&) {
    actrep::write_error_output(actrep::kNoMemoryToStart);
    return actrep::kNoMemoryToStartStatus;
  }
}
