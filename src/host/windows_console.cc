#include "host/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "host/windows_text.h"
#include "host/windows_virtual_terminal.h"

namespace actrep {
namespace {

constexpr WORD kPageAttribute = 0x07;  // light grey on black

// What the console was like when the program took it, for the end of the run and for the
// control handler. Only one console is in use per process. The lock is held by every change
// to the console, so that the handler, which runs on a thread of its own, restores the console
// between two changes and not in the middle of one.
struct SavedConsole {
  HANDLE handle = nullptr;
  DWORD mode = 0;
  WORD attributes = kPageAttribute;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  bool virtual_terminal = false;
  bool active = false;
  // The window's cells that a clear of the page filled in its colours, which take the
  // console's own attributes again at the end.
  bool cleared = false;
  SMALL_RECT cleared_window{};
};
SRWLOCK g_lock = SRWLOCK_INIT;
SavedConsole g_saved;

class Locked {
 public:
  Locked() { ::AcquireSRWLockExclusive(&g_lock); }
  ~Locked() { ::ReleaseSRWLockExclusive(&g_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
};

// Writes UTF-8 as the characters it stands for, whatever the console's output code page.
void write_all(HANDLE handle, std::string_view utf8) {
  const std::wstring wide = widen(utf8);
  std::wstring_view rest = wide;
  while (!rest.empty()) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
    if (!::WriteConsoleW(handle, rest.data(), piece, &n, nullptr) || n == 0) return;
    rest.remove_prefix(n);
  }
}

void restore(const SavedConsole& saved) {
  if (saved.virtual_terminal) {
    write_all(saved.handle, saved.cursor.bVisible ? "\x1b[0m\x1b[?25h" : "\x1b[0m\x1b[?25l");
  }
  ::SetConsoleTextAttribute(saved.handle, saved.attributes);
  if (saved.cleared) {
    const SMALL_RECT& window = saved.cleared_window;
    const DWORD columns = static_cast<DWORD>(window.Right - window.Left + 1);
    for (SHORT row = window.Top; row <= window.Bottom; ++row) {
      DWORD n = 0;
      ::FillConsoleOutputAttribute(saved.handle, saved.attributes, columns, COORD{window.Left, row},
                                   &n);
    }
  }
  ::SetConsoleCursorInfo(saved.handle, &saved.cursor);
  ::SetConsoleMode(saved.handle, saved.mode);
}

BOOL WINAPI on_control(DWORD) {
  // The lock is kept: the process ends when the handler returns, and nothing may draw on the
  // console after it has been given back.
  ::AcquireSRWLockExclusive(&g_lock);
  if (g_saved.active) restore(g_saved);
  g_saved.active = false;
  return FALSE;  // the system's own handler ends the process
}

// The length of the well-formed UTF-8 sequence of more than one byte at the start of `bytes`,
// and its character; 0 when there is none.
std::size_t utf8_sequence(std::string_view bytes, char32_t* character) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
  if (length == 0 || bytes.size() < length) return 0;
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *character = value;
  return length;
}

// The page's cells of `chars` as the console holds them, one UTF-16 unit a cell: a UTF-8
// sequence is one cell, and a character beyond the 16-bit range, which would take two of the
// console's cells, is shown as U+FFFD in one. Bytes that are no printable character (the page
// gives none but a terminal's safe ones) are shown as '?'.
std::wstring console_cells(std::string_view chars) {
  std::wstring cells;
  cells.reserve(chars.size());
  while (!chars.empty()) {
    const auto byte = static_cast<unsigned char>(chars.front());
    char32_t character = 0;
    std::size_t length = byte >= 0x80 ? utf8_sequence(chars, &character) : 0;
    if (length == 0) {
      length = 1;
      character = byte >= 0x20 && byte < 0x7F ? byte : U'?';
    }
    cells += character <= 0xFFFF ? static_cast<wchar_t>(character) : L'\xFFFD';
    chars.remove_prefix(length);
  }
  return cells;
}

}  // namespace

std::unique_ptr<WindowsConsole> WindowsConsole::open_process_console() {
  if (::GetConsoleWindow() == nullptr) return nullptr;
  HANDLE handle =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  DWORD mode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleMode(handle, &mode) || !::GetConsoleScreenBufferInfo(handle, &info)) {
    ::CloseHandle(handle);
    return nullptr;
  }
  return std::make_unique<WindowsConsole>(handle, true);
}

WindowsConsole::WindowsConsole(void* handle, bool owns_handle, Output preferred)
    : handle_(handle), owns_handle_(owns_handle) {
  Locked locked;
  SavedConsole saved;
  saved.handle = handle_;
  ::GetConsoleMode(handle_, &saved.mode);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(handle_, &info)) {
    saved.attributes = info.wAttributes;
    size_ = {info.srWindow.Right - info.srWindow.Left + 1,
             info.srWindow.Bottom - info.srWindow.Top + 1};
  }
  ::GetConsoleCursorInfo(handle_, &saved.cursor);
  // Line ends are written as CR LF before the first clear, which needs processed output, and
  // output there wraps at the window's edge as on a terminal. With the sequences, the wrap
  // waits for the next character, as a terminal's does, so that a line end after a full row
  // leaves no blank row; without them the console wraps at once, which put and new_line allow
  // for.
  const DWORD mode = saved.mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
  if (preferred == Output::virtual_terminal && console_interprets_sequences(mode) &&
      ::SetConsoleMode(handle_,
                       mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN)) {
    output_ = Output::virtual_terminal;
  } else {
    ::SetConsoleMode(handle_, mode);
    output_ = Output::console_calls;
  }
  saved.virtual_terminal = output_ == Output::virtual_terminal;
  saved.active = true;
  g_saved = saved;
  ::SetConsoleCtrlHandler(on_control, TRUE);
  vt_.set_size(size_);
  if (output_ == Output::console_calls) ::SetConsoleTextAttribute(handle_, kPageAttribute);
}

bool WindowsConsole::shows_error_output() const {
  HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return error != nullptr && error != INVALID_HANDLE_VALUE && ::GetConsoleMode(error, &mode);
}

WindowsConsole::~WindowsConsole() {
  if (!finished_) finish({0, 0});
  if (owns_handle_) ::CloseHandle(handle_);
}

void WindowsConsole::write_console(std::string_view bytes) { write_all(handle_, bytes); }

void WindowsConsole::move_to(ScreenPosition page_position) {
  if (output_ == Output::virtual_terminal) {
    vt_.set_cursor(page_position);
    return;
  }
  if (!cleared_) return;  // the console's cursor follows the output by itself
  // A cursor on a row that the window does not show waits on the nearest row it does: the
  // window itself never moves through the screen buffer.
  const ScreenPosition at{std::clamp(window_.shown_row(page_position.row), 0, size_.rows - 1),
                          std::min(page_position.column, size_.columns - 1)};
  ::SetConsoleCursorPosition(handle_, COORD{static_cast<SHORT>(origin_column_ + at.column),
                                            static_cast<SHORT>(origin_row_ + at.row)});
}

void WindowsConsole::put(ScreenPosition at, std::string_view chars) {
  Locked locked;
  if (finished_ || chars.empty()) return;
  std::wstring cells = console_cells(chars);
  if (output_ == Output::virtual_terminal) {
    vt_.put(at, narrow(cells));  // one cell a character with the sequences too
    return;
  }
  if (!cleared_) {
    write_console(narrow(cells));
    // A console that wraps at once has its cursor at the start of the next row when the text
    // ended in the last column: that row stands for the page's next line already.
    CONSOLE_SCREEN_BUFFER_INFO info;
    wrapped_ = ::GetConsoleScreenBufferInfo(handle_, &info) && info.dwCursorPosition.X == 0;
    return;
  }
  const int row = window_.shown_row(at.row);
  if (row < 0 || row >= size_.rows || at.column >= size_.columns) return;  // not shown
  cells.resize(std::min<std::size_t>(cells.size(), size_.columns - at.column));
  const COORD cell{static_cast<SHORT>(origin_column_ + at.column),
                   static_cast<SHORT>(origin_row_ + row)};
  DWORD n = 0;
  ::WriteConsoleOutputCharacterW(handle_, cells.data(), static_cast<DWORD>(cells.size()), cell, &n);
  ::FillConsoleOutputAttribute(handle_, kPageAttribute, static_cast<DWORD>(cells.size()), cell, &n);
}

void WindowsConsole::new_line(ScreenPosition cursor, bool scrolled) {
  Locked locked;
  if (finished_) return;
  if (output_ == Output::virtual_terminal) {
    vt_.new_line(cursor, scrolled);
    return;
  }
  if (!cleared_) {
    if (!std::exchange(wrapped_, false)) write_console("\r\n");
    return;
  }
  if (const int rows = window_.rows_to_scroll(cursor, scrolled, size_.rows)) scroll_up(rows);
  move_to(cursor);
}

void WindowsConsole::scroll_up(int rows) {
  if (rows <= 0) return;
  const SHORT left = origin_column_;
  const SHORT right = static_cast<SHORT>(origin_column_ + size_.columns - 1);
  const SHORT bottom = static_cast<SHORT>(origin_row_ + rows - 1);
  if (rows == 1) {
    DWORD n = 0;
    ::FillConsoleOutputCharacterA(handle_, ' ', size_.columns, COORD{left, origin_row_}, &n);
    ::FillConsoleOutputAttribute(handle_, kPageAttribute, size_.columns, COORD{left, origin_row_},
                                 &n);
    return;
  }
  const SMALL_RECT region{left, static_cast<SHORT>(origin_row_ + 1), right, bottom};
  const SMALL_RECT clip{left, origin_row_, right, bottom};
  CHAR_INFO blank;
  blank.Char.AsciiChar = ' ';
  blank.Attributes = kPageAttribute;
  ::ScrollConsoleScreenBufferA(handle_, &region, &clip, COORD{left, origin_row_}, &blank);
}

void WindowsConsole::clear() {
  Locked locked;
  if (finished_) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(handle_, &info)) {
    size_ = {info.srWindow.Right - info.srWindow.Left + 1,
             info.srWindow.Bottom - info.srWindow.Top + 1};
    origin_column_ = info.srWindow.Left;
    origin_row_ = info.srWindow.Top;
  }
  cleared_ = true;
  window_.reset();
  g_saved.cleared = true;
  g_saved.cleared_window = {origin_column_, origin_row_,
                            static_cast<SHORT>(origin_column_ + size_.columns - 1),
                            static_cast<SHORT>(origin_row_ + size_.rows - 1)};
  if (output_ == Output::virtual_terminal) {
    vt_.set_size(size_);
    vt_.clear();
    return;
  }
  for (int row = 0; row < size_.rows; ++row) {
    const COORD start{origin_column_, static_cast<SHORT>(origin_row_ + row)};
    DWORD n = 0;
    ::FillConsoleOutputCharacterA(handle_, ' ', size_.columns, start, &n);
    ::FillConsoleOutputAttribute(handle_, kPageAttribute, size_.columns, start, &n);
  }
  ::SetConsoleCursorPosition(handle_, COORD{origin_column_, origin_row_});
}

void WindowsConsole::set_cursor(ScreenPosition cursor) {
  Locked locked;
  if (!finished_) move_to(cursor);
}

void WindowsConsole::set_cursor_visible(bool visible) {
  Locked locked;
  if (finished_) return;
  // A cursor that was hidden when the program started stays hidden.
  const bool shown = visible && g_saved.cursor.bVisible;
  if (output_ == Output::virtual_terminal) {
    vt_.set_cursor_visible(shown);
    return;
  }
  CONSOLE_CURSOR_INFO cursor = g_saved.cursor;
  cursor.bVisible = shown;
  ::SetConsoleCursorInfo(handle_, &cursor);
}

void WindowsConsole::flush() {
  Locked locked;
  if (finished_) return;
  write_console(vt_.pending());
  vt_.pending().clear();
}

void WindowsConsole::finish(ScreenPosition cursor) {
  Locked locked;
  if (finished_) return;
  move_to(cursor);
  write_console(vt_.pending());
  vt_.pending().clear();
  if (g_saved.active) restore(g_saved);
  g_saved.active = false;
  ::SetConsoleCtrlHandler(on_control, FALSE);
  finished_ = true;
}

}  // namespace actrep
