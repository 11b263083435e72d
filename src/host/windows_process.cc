// The process's settings and its error output on Windows (host/process.h).
#include <windows.h>

#include <string_view>

#include "host/process.h"

namespace actrep {
namespace {

// Whether `handle`, a standard handle as the process received it, names something open. A
// value that names nothing may later be given to a file of the run.
bool names_something(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  ::SetLastError(NO_ERROR);
  return ::GetFileType(handle) != FILE_TYPE_UNKNOWN || ::GetLastError() == NO_ERROR;
}

void write_bytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) ||
        n == 0) {
      return;
    }
    bytes.remove_prefix(n);
  }
}

}  // namespace

bool prepare_process() {
  bool output_closed = false;
  // A drive that is not ready, or a disk that fails, is an error of the call that met it, as
  // DOS's critical-error handler answered "Fail"; no box waits for an answer.
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (names_something(::GetStdHandle(which))) continue;
    if (which == STD_OUTPUT_HANDLE) output_closed = true;
    HANDLE null_device =
        ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    // Without the NUL device the handle is none at all, which nothing of the run can become.
    ::SetStdHandle(which, null_device != INVALID_HANDLE_VALUE ? null_device : nullptr);
  }
  return output_closed;
}

void write_error_output(std::string_view text) {
  HANDLE errors = ::GetStdHandle(STD_ERROR_HANDLE);
  if (errors == nullptr || errors == INVALID_HANDLE_VALUE) return;
  // Standard error is a file or a pipe here, whose line ends are CR LF.
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    write_bytes(errors, text.substr(0, end));
    if (end == std::string_view::npos) return;
    write_bytes(errors, "\r\n");
    text.remove_prefix(end + 1);
  }
}

void show_start_failure(std::string_view line) {
  // The console the run was started from shows it at its cursor; standard error gets it as
  // well unless it is that console.
  HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
  bool shown = false;
  if (console != INVALID_HANDLE_VALUE) {
    DWORD mode = 0;
    shown = ::GetConsoleMode(console, &mode) != 0;
    for (std::string_view rest = line; shown && !rest.empty();) {
      const std::size_t end = rest.find('\n');
      write_bytes(console, rest.substr(0, end));
      if (end == std::string_view::npos) break;
      write_bytes(console, "\r\n");
      rest.remove_prefix(end + 1);
    }
    ::CloseHandle(console);
  }
  DWORD mode = 0;
  if (!shown || ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) == 0) {
    write_error_output(line);
  }
}

}  // namespace actrep
