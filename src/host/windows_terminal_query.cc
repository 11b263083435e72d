// Whether the viewer's standard output is a console that shows colours.
//
// The viewer's colours and clear are virtual-terminal sequences: they are written only to a
// console that interprets them, as actrep's own page is, which is switched to take them here
// and switched back at the end. Written to a pipe or a file, or to a console that refuses the
// mode or shows the sequences as text, the output is plain text.
#include <windows.h>

#include <cstdlib>

#include "host/terminal_query.h"
#include "host/windows_virtual_terminal.h"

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
  const DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT;
  if (!console_interprets_sequences(wanted) ||
      !::SetConsoleMode(output, wanted | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    return false;
  }
  g_output = output;
  g_saved_mode = mode;
  std::atexit(restore_output_mode);
  return true;
}

}  // namespace actrep
