/*
 * Decides by experiment rather than by the console mode alone, using a scratch screen buffer.
 */
#include "host/windows_virtual_terminal.h"

#include <windows.h>

namespace actrep {

bool console_interprets_sequences(std::uint32_t mode) {
  HANDLE probe =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return false;
  bool interprets = false;
  CONSOLE_SCREEN_BUFFER_INFO info;
  DWORD written = 0;
  // The cursor is set to 0,0 first, so any character printed as text leaves a nonzero column; the
  // sequence, when interpreted, prints nothing.
  if (::SetConsoleMode(probe, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
      ::SetConsoleCursorPosition(probe, COORD{0, 0}) &&
      ::WriteConsoleA(probe, "\x1b[0m", 4, &written, nullptr)) {
    interprets = ::GetConsoleScreenBufferInfo(probe, &info) && info.dwCursorPosition.X == 0 &&
                 info.dwCursorPosition.Y == 0;
  }
  ::CloseHandle(probe);
  return interprets;
}

}  // namespace actrep
