// The Windows console as the display of the console's page.
//
// The page is shown on the console that the program was started from (CONOUT$), never
// through standard output or standard error, so that redirecting those changes nothing on
// the screen. Where the console takes virtual-terminal sequences, the page is mirrored with
// them, as on a terminal; otherwise with the console calls (cells written at positions,
// regions filled and scrolled). Nothing is read from the console but its size and its
// settings: until the first clear, output follows the console's own cursor (wrapping at the
// window's edge, a new line scrolling at its last row); a clear blanks the whole window and
// the page then stands in its top left corner. Columns that the window lacks are not drawn; a
// window of fewer than 25 rows scrolls up as the page's cursor goes below its last row, so
// that the cursor's row, and with it any message, is always seen (host/screen.h).
//
// What the program changes (the output mode, the colours, the cursor's visibility) is given
// back at the end as it was found, and also when Ctrl-C, Ctrl-Break or closing the window ends
// the process.
#ifndef ACTREP_HOST_WINDOWS_CONSOLE_H_
#define ACTREP_HOST_WINDOWS_CONSOLE_H_

#include <memory>
#include <string>

#include "host/screen.h"
#include "host/vt_page_writer.h"

namespace actrep {

class WindowsConsole final : public HostScreen {
 public:
  enum class Output { virtual_terminal, console_calls };

  // The console of the process, or nullptr when it has none (a scheduled task, a service).
  static std::unique_ptr<WindowsConsole> open_process_console();
  // A console on the screen buffer `handle` (a HANDLE), with virtual-terminal sequences when
  // `preferred` asks for them and the console takes them.
  WindowsConsole(void* handle, bool owns_handle, Output preferred = Output::virtual_terminal);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  Output output() const { return output_; }

  ScreenSize size() override { return size_; }
  // A console belongs to every process attached to it: it is always the run's own.
  bool can_draw() override { return true; }
  bool draws_page() const override { return true; }
  void write_plain_lines(std::string_view) override {}
  // Standard error is the console when it is a console handle: a process has one console.
  bool shows_error_output() const override;
  // The console is written in UTF-16, whatever its code page: every character is shown as
  // itself where its font has it, one cell each.
  bool shows_utf8() const override { return true; }
  void put(ScreenPosition at, std::string_view chars) override;
  void new_line(ScreenPosition cursor, bool scrolled) override;
  void clear() override;
  void set_cursor(ScreenPosition cursor) override;
  void set_cursor_visible(bool visible) override;
  void flush() override;
  void finish(ScreenPosition cursor) override;

 private:
  void write_console(std::string_view bytes);
  // With the console calls: moves the console's cursor to the window cell of a page position
  // (after the first clear), and scrolls the window's rows 0 to `rows` - 1 up one row, the row
  // that comes in blank.
  void move_to(ScreenPosition page_position);
  void scroll_up(int rows);

  void* handle_;
  bool owns_handle_;
  Output output_ = Output::console_calls;
  bool finished_ = false;
  ScreenSize size_ = {80, 25};
  // The window's top left cell in the screen buffer, taken at the first clear; until then
  // output follows the console's cursor.
  bool cleared_ = false;
  // Before the first clear, without the sequences: the last put ended in the window's last
  // column, and the console's cursor went on to the next row by itself.
  bool wrapped_ = false;
  short origin_column_ = 0;
  short origin_row_ = 0;
  PageWindow window_;  // with the console calls
  // With the sequences; UTF-8 goes to the console as the characters it stands for.
  VtPageWriter vt_{true, VtPageWriter::WholeScroll::region, true};
};

}  // namespace actrep

#endif  // ACTREP_HOST_WINDOWS_CONSOLE_H_
