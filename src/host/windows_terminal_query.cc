// Whether the viewer's standard output is a console that shows colours.
//
// The viewer's colours and clear are virtual-terminal sequences: they are written only to a
// console that takes them, which is switched to take them here and switched back at the end.
// Written to a pipe or a file, or to an old console, the output is plain text.
#include <windows.h>

#include <cstdlib>

#include "host/terminal_query.h"

namespace actrep {
namespace {

HANDLE g_output = nullptr;
DWORD g_saved_mode = 0;

void restore_output_mode() { ::SetConsoleMode(g_output, g_saved_mode); }

}  // namespace

bool standard_output_is_terminal() {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE || !::GetConsoleMode(output, &mode)) {
    return false;
  }
  if (g_output != nullptr) return true;  // already switched
  if (!::SetConsoleMode(output,
                        mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;
  }
  g_output = output;
  g_saved_mode = mode;
  std::atexit(restore_output_mode);
  return true;
}

}  // namespace actrep
