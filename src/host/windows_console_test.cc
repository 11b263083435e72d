#include "host/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/console.h"
#include "testing/memory_screen.h"

namespace actrep {
namespace {

using Output = WindowsConsole::Output;

// A screen buffer of its own on the process's console, with a window of `columns` x `rows`
// cells in the top left corner of a taller buffer. The tests skip where the process has no
// console (wine started without a terminal); tests/windows_console.sh runs them in one.
class ScreenBuffer {
 public:
  ScreenBuffer(SHORT columns, SHORT rows) {
    if (::GetConsoleWindow() == nullptr) return;
    handle_ = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
      handle_ = nullptr;
      return;
    }
    const SMALL_RECT small{0, 0, 0, 0};
    ::SetConsoleWindowInfo(handle_, TRUE, &small);
    ::SetConsoleScreenBufferSize(handle_, COORD{columns, static_cast<SHORT>(rows + 20)});
    const SMALL_RECT window{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    ::SetConsoleWindowInfo(handle_, TRUE, &window);
  }
  ~ScreenBuffer() {
    if (handle_ != nullptr) ::CloseHandle(handle_);
  }
  HANDLE handle() const { return handle_; }
  bool usable() const { return handle_ != nullptr; }

  std::string row(int row, int columns) const {
    std::string text(static_cast<std::size_t>(columns), '\0');
    DWORD n = 0;
    ::ReadConsoleOutputCharacterA(handle_, text.data(), columns, COORD{0, static_cast<SHORT>(row)},
                                  &n);
    text.resize(n);
    return text;
  }
  std::wstring wide_row(int row, int columns) const {
    std::wstring text(static_cast<std::size_t>(columns), L'\0');
    DWORD n = 0;
    ::ReadConsoleOutputCharacterW(handle_, text.data(), columns, COORD{0, static_cast<SHORT>(row)},
                                  &n);
    text.resize(n);
    return text;
  }
  WORD attribute(int row, int column) const {
    WORD attribute = 0;
    DWORD n = 0;
    ::ReadConsoleOutputAttribute(handle_, &attribute, 1,
                                 COORD{static_cast<SHORT>(column), static_cast<SHORT>(row)}, &n);
    return attribute;
  }
  COORD cursor() const {
    CONSOLE_SCREEN_BUFFER_INFO info;
    ::GetConsoleScreenBufferInfo(handle_, &info);
    return info.dwCursorPosition;
  }

 private:
  HANDLE handle_ = nullptr;
};

#define SKIP_WITHOUT_CONSOLE(buffer) \
  if (!(buffer).usable()) GTEST_SKIP() << "no console"

const char* name(Output output) {
  return output == Output::virtual_terminal ? "virtual terminal" : "console calls";
}

TEST(WindowsConsole, ShowsThePageAsTheConsoleKeepsIt) {
  for (const Output output : {Output::virtual_terminal, Output::console_calls}) {
    ScreenBuffer buffer(80, 25);
    SKIP_WITHOUT_CONSOLE(buffer);
    WindowsConsole display(buffer.handle(), false, output);
    Console console(&display, Switch::unset);
    console.clear_screen();
    console.end_screen_line();
    console.end_screen_line();
    console.write_screen_text("Reading through ACTIVITY.001 - Please wait");
    // Enough lines to scroll the window of rows 0 to 23 by six, with a line that wraps.
    for (int i = 0; i < 27; ++i) {
      console.end_screen_line();
      console.write_screen_chars("line " + std::to_string(i));
    }
    console.write_screen_chars(std::string(100, 'w'));
    console.finish_console();
    for (int row = 0; row < 25; ++row) {
      EXPECT_EQ(buffer.row(row, 80), console.row_text(row)) << name(output) << ", row " << row;
    }
    EXPECT_EQ(buffer.attribute(3, 2), 0x07) << name(output);
    const COORD cursor = buffer.cursor();
    EXPECT_EQ(cursor.Y, console.state().cursor.row) << name(output);
    EXPECT_EQ(cursor.X, console.state().cursor.column) << name(output);
  }
}

TEST(WindowsConsole, BeforeTheFirstClearOutputFollowsTheConsolesCursor) {
  for (const Output output : {Output::virtual_terminal, Output::console_calls}) {
    ScreenBuffer buffer(80, 25);
    SKIP_WITHOUT_CONSOLE(buffer);
    ::SetConsoleCursorPosition(buffer.handle(), COORD{7, 5});
    WindowsConsole display(buffer.handle(), false, output);
    Console console(&display, Switch::unset);
    console.end_screen_line();
    console.write_screen_chars("Error 53  at pgm-ctr: 167 ");
    console.finish_console();
    EXPECT_EQ(buffer.row(6, 26), "Error 53  at pgm-ctr: 167 ") << name(output);
    EXPECT_EQ(buffer.row(5, 10), std::string(10, ' ')) << name(output);
  }
}

// The same run of the console on a window of each size and on the in-memory display, which
// draws the page as a terminal of that size shows it: both show the same rows and cursor.
TEST(WindowsConsole, ShowsWhatATerminalOfItsSizeShows) {
  struct Case {
    SHORT columns, rows;
    int lines;  // lines written after the clear
    bool message_before_clear;
    int explanation_length = 0;  // before the clear: a line of that many characters follows
  };
  const Case cases[] = {
      {80, 25, 30, false},   // the window of rows 0 to 23 scrolls, row 24 stays
      {80, 4, 6, false},     // the window follows the cursor down, two rows
      {40, 10, 30, false},   // followed down, then the page's own scroll on the rows shown
      {30, 25, 3, false},    // columns cut
      {100, 30, 26, false},  // rows and columns beyond the page stay blank
      {80, 25, 0, true},     // an error before the first clear, at the console's cursor
      // Rows that fill the window: the console's cursor has gone on to the next row when the
      // page ends the line, which is then ended already.
      {80, 25, 0, true, 80},
      {80, 25, 0, true, 160},
      {80, 25, 0, true, 79},
      {40, 25, 0, true, 80},
  };
  for (const Output output : {Output::virtual_terminal, Output::console_calls}) {
    for (const Case& c : cases) {
      ScreenBuffer buffer(c.columns, c.rows);
      SKIP_WITHOUT_CONSOLE(buffer);
      const ScreenPosition start{2, 5};
      ::SetConsoleCursorPosition(buffer.handle(), COORD{5, 2});
      WindowsConsole display(buffer.handle(), false, output);
      MemoryScreen expected({c.columns, c.rows}, start);
      ASSERT_EQ(display.size().columns, c.columns);
      ASSERT_EQ(display.size().rows, c.rows);
      for (HostScreen* screen :
           {static_cast<HostScreen*>(&display), static_cast<HostScreen*>(&expected)}) {
        Console console(screen, Switch::unset);
        if (c.message_before_clear) {
          console.end_screen_line();
          console.write_screen_chars("Error 53  at pgm-ctr: 167 ");
          if (c.explanation_length > 0) {
            console.end_screen_line();
            std::string explanation;
            for (int i = 0; i < c.explanation_length; ++i) explanation += char('a' + i % 26);
            console.write_screen_chars(explanation);
            if (console.state().cursor.column != 0) console.end_screen_line();
            console.write_screen_chars("C:\\>");
          }
        } else {
          console.clear_screen();
          console.end_screen_line();
          console.write_screen_text("Reading through ACTIVITY.001 - Please wait");
          for (int i = 0; i < c.lines; ++i) {
            console.end_screen_line();
            console.write_screen_chars("line " + std::to_string(i) + std::string(i, '.'));
          }
          console.end_screen_line();
          console.write_screen_chars("Error 62  at pgm-ctr: 220 ");
        }
        console.finish_console();
      }
      const std::string what = std::string(name(output)) + ", " + std::to_string(c.columns) + "x" +
                               std::to_string(c.rows) + ", " + std::to_string(c.lines) + ", " +
                               std::to_string(c.explanation_length);
      for (int row = 0; row < c.rows; ++row) {
        std::string shown = buffer.row(row, c.columns);
        shown.erase(shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, expected.line(row)) << what << ", row " << row;
      }
      const COORD cursor = buffer.cursor();
      EXPECT_EQ(cursor.Y, expected.cursor().row) << what;
      EXPECT_EQ(cursor.X, expected.cursor().column) << what;
    }
  }
}

// UTF-8 from outside (a folder's name, Windows' own reason in the user's language) stands in
// the console as its characters, one cell each, before the first clear and after it.
TEST(WindowsConsole, ShowsUtf8AsItsCharacters) {
  const std::string text =
      "Jos\xc3\xa9 \xd0\xa4\xd0\xb0\xd0\xb9\xd0\xbb \xe2\x82\xac \xf0\x9f\x98\x80!";
  const std::wstring cells = L"Jos\u00e9 \u0424\u0430\u0439\u043b \u20ac \ufffd!";
  for (const Output output : {Output::virtual_terminal, Output::console_calls}) {
    ScreenBuffer buffer(80, 25);
    SKIP_WITHOUT_CONSOLE(buffer);
    ::SetConsoleCursorPosition(buffer.handle(), COORD{0, 3});
    WindowsConsole display(buffer.handle(), false, output);
    display.put({0, 0}, text);
    display.flush();
    EXPECT_EQ(buffer.wide_row(3, static_cast<int>(cells.size())), cells) << name(output);
    display.clear();
    display.put({2, 70}, text);  // cut at the window's edge, after ten cells
    display.put({4, 1}, "a\xff\xc3zb");
    display.finish({5, 0});
    EXPECT_EQ(buffer.wide_row(2, 80).substr(70), cells.substr(0, 10)) << name(output);
    EXPECT_EQ(buffer.wide_row(4, 7), L" a??zb ") << name(output);
  }
}

TEST(WindowsConsole, HandsTheConsoleBackAsItWas) {
  for (const Output output : {Output::virtual_terminal, Output::console_calls}) {
    ScreenBuffer buffer(80, 25);
    SKIP_WITHOUT_CONSOLE(buffer);
    ::SetConsoleTextAttribute(buffer.handle(), 0x1E);  // yellow on blue
    const CONSOLE_CURSOR_INFO cursor{40, TRUE};
    ::SetConsoleCursorInfo(buffer.handle(), &cursor);
    const DWORD mode = ENABLE_PROCESSED_OUTPUT;  // no wrap at the end of a line
    ::SetConsoleMode(buffer.handle(), mode);
    {
      WindowsConsole display(buffer.handle(), false, output);
      Console console(&display, Switch::unset);
      console.clear_screen();
      console.write_screen_chars("text");
      display.set_cursor_visible(false);
      console.finish_console();
    }
    // What the clear blanked, and the text on it, are in the console's colours again.
    for (const COORD cell : {COORD{0, 0}, COORD{3, 0}, COORD{79, 24}, COORD{40, 12}}) {
      EXPECT_EQ(buffer.attribute(cell.Y, cell.X), 0x1E)
          << name(output) << ", row " << cell.Y << ", column " << cell.X;
    }
    CONSOLE_SCREEN_BUFFER_INFO info;
    ASSERT_TRUE(::GetConsoleScreenBufferInfo(buffer.handle(), &info));
    EXPECT_EQ(info.wAttributes, 0x1E) << name(output);
    CONSOLE_CURSOR_INFO after;
    ASSERT_TRUE(::GetConsoleCursorInfo(buffer.handle(), &after));
    EXPECT_EQ(after.dwSize, 40u) << name(output);
    EXPECT_TRUE(after.bVisible) << name(output);
    DWORD mode_after = 0;
    ASSERT_TRUE(::GetConsoleMode(buffer.handle(), &mode_after));
    EXPECT_EQ(mode_after, mode) << name(output);
  }
}

TEST(WindowsConsole, TheProcessWithoutAConsoleHasNone) {
  // Under ctest wine runs without a terminal and gives the process no console.
  if (::GetConsoleWindow() != nullptr) GTEST_SKIP() << "the process has a console";
  EXPECT_EQ(WindowsConsole::open_process_console(), nullptr);
}

}  // namespace
}  // namespace actrep
