/*
 * Gathers what the Windows host provides, from files and console to threads, and passes it to
 * run_program in one aggregate, whose result is returned unchanged.
 */
#include <memory>
#include <string_view>
#include <vector>

#include "entry.h"
#include "host/environment.h"
#include "host/process.h"
#include "host/processors.h"
#include "host/threads.h"
#include "host/windows_console.h"
#include "host/windows_files.h"
#include "report/program_run.h"

namespace actrep {

int compose_and_run(std::string_view first_argument) {
  // The first argument is used here alone, for the drive root setting; run_program is not handed
  // it.
  WindowsFiles files(drive_root(), drive_root_setting(first_argument));
  const std::unique_ptr<WindowsConsole> console = WindowsConsole::open_process_console();
  const std::vector<std::string_view> environment = environment_entries();
  const std::unique_ptr<HostThreads> threads = make_host_threads();
  // Console and threads are lent as raw pointers; the locals above own them until run_program has
  // returned.
  return run_program({
      .files = files,
      .display = console.get(),
      .environment = environment,
      .errors_without_display = write_error_output,
      .processors = usable_processors(),
      .threads = threads.get(),
  });
}

}  // namespace actrep
