#include "host/windows_entry.h"

#include <windows.h>

#include <memory>
#include <string_view>
#include <vector>

#include "host/environment.h"
#include "host/windows_console.h"
#include "host/windows_files.h"
#include "report/program_run.h"

namespace actrep {
namespace {

// Standard error as the process received it, or nullptr when it has none. A handle value that
// names nothing open is taken for none before any file of the run is opened: a file of the
// run may later receive that same value, and the message must never go into it.
HANDLE standard_error_at_start() {
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  ::SetLastError(NO_ERROR);
  if (::GetFileType(handle) == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return nullptr;
  return handle;
}

}  // namespace

int run_on_windows() {
  HANDLE errors = standard_error_at_start();
  WindowsFiles files(drive_root());
  const std::unique_ptr<WindowsConsole> console = WindowsConsole::open_process_console();
  const std::vector<std::string_view> environment = environment_entries();
  return actrep_main({
      .files = files,
      .display = console.get(),
      .environment = environment,
      .errors_without_display =
          [errors](std::string_view text) {
            if (errors == nullptr) return;
            // With no console, standard error is a file or a pipe: the line end is CR LF.
            std::string line;
            line.reserve(text.size() + 1);
            for (char c : text) {
              if (c == '\n') line += '\r';
              line += c;
            }
            DWORD n = 0;
            ::WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &n, nullptr);
          },
  });
}

}  // namespace actrep
