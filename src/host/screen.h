// The display that shows the console's text page: on a host, the terminal.
//
// The console (support/console.h) keeps the page itself and tells the display each change as
// it makes it: cells written on one row, a new line (which may scroll the window of lines 1 to
// 24), a clear, the cursor. The display never reads the page back, and nothing is ever read
// from the display: where its cursor stands at the start is not known.
//
// Until the first clear the display shows output at its own cursor, wherever that stands: the
// positions it is given are the page's, not its own, and it leaves them aside. The cells of a
// put go where its cursor is (wrapping as the display does at its edge), and a new line takes
// its cursor to the start of its next line, scrolling the display when that was its last line.
//
// A clear blanks the whole display, however large, and from then on the page stands in its top
// left corner: page row r and column c are the display's row r and column c. Columns that the
// display lacks are not drawn. A display of fewer than 25 rows shows the rows of the page
// around its cursor: when a new line takes the page's cursor below the display's last row, the
// whole display scrolls up one row, so that the cursor's row, and with it any message, is
// always in view; page row r is then display row r - s after s such scrolls. An implementation
// never throws and reports nothing: a display that fails simply shows less.
#ifndef ACTREP_HOST_SCREEN_H_
#define ACTREP_HOST_SCREEN_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace actrep {

struct ScreenPosition {
  int row;     // from 0
  int column;  // from 0
};

struct ScreenSize {
  int columns;
  int rows;
};

// The character of one cell of the page: a byte, or on a display that shows UTF-8 a whole UTF-8
// sequence (put below); zeros after its last byte.
using PageCharacter = std::array<char, 4>;

// The bytes of a cell's character: its first byte, whatever it is, and those after it up to a
// zero.
constexpr std::string_view character_bytes(const PageCharacter& character) {
  std::size_t size = 1;
  while (size < character.size() && character[size] != '\0') ++size;
  return {character.data(), size};
}

// The characters of the whole page and its cursor, as the console holds them after a change:
// what a display that keeps the page draws anew, cell for cell as it was shown.
struct PageImage {
  std::array<std::array<PageCharacter, 80>, 25> characters;
  int columns;  // 80 or 40
  ScreenPosition cursor;
};

// Where the page stands on a display after the first clear, as above: the one mapping that
// every display follows, so that each needs only to draw what it says.
class PageWindow {
 public:
  // A clear: the page in the display's top left corner.
  void reset() { top_ = 0; }
  // The page row on the display's first row.
  int top() const { return top_; }
  // The page drawn anew with its row `top` on the display's first row.
  void show_from(int top) { top_ = top; }
  // The first row a page drawn anew on `display_rows` rows shows: as before, unless the
  // cursor's row would then be out of view (the display was resized meanwhile).
  static constexpr int top_showing(int top, int cursor_row, int display_rows) {
    if (cursor_row - top >= display_rows) return cursor_row - display_rows + 1;
    return std::max(0, std::min(top, cursor_row));
  }
  // The display row of page row `row`; outside the display when it lacks that row.
  int shown_row(int row) const { return row - top_; }
  // How many of the display's rows, from its first, a new line scrolls up one row (0: none).
  // A scroll of the page's window is that of page rows 0 to 23 as far as the display shows
  // them, so that page row 24 stays; a new line that takes the page's cursor below the
  // display's last row scrolls the whole display, which then shows the page one row lower.
  int rows_to_scroll(ScreenPosition cursor, bool scrolled, int display_rows) {
    if (scrolled) return std::max(0, std::min(display_rows, 24 - top_));
    if (cursor.row - top_ < display_rows) return 0;
    ++top_;
    return display_rows;
  }

 private:
  int top_ = 0;  // the page row on the display's first row
};

class HostScreen {
 public:
  virtual ~HostScreen() = default;

  // The display's size as last read; a display that can be resized reads it again once it
  // has been.
  virtual ScreenSize size() = 0;

  // Whether the display is the run's own now. A terminal belongs to the job in its foreground:
  // while another job has it, nothing is drawn on it (a change that comes then is left out, and
  // the page is drawn anew whole once it is the run's again). Asked before every change.
  virtual bool can_draw() = 0;
  // Whether the display takes the page at all. One that does not (a terminal that takes no
  // escapes) is given nothing but an error's lines, as plain text (write_plain_lines).
  virtual bool draws_page() const = 0;
  // Writes whole lines of plain text at the display's cursor, with no escape and no colour.
  virtual void write_plain_lines(std::string_view lines) = 0;
  // How many columns a plain line has before the display wraps it by itself; 0 when the display
  // does not say.
  virtual int plain_line_width() { return 0; }
  // Whether what the process writes on standard error appears on this display: when it does,
  // an error shown on the display needs no copy there.
  virtual bool shows_error_output() const = 0;
  // Whether the display keeps the page to draw it anew itself. A display that can be taken
  // from the run (whose can_draw may answer false) keeps it: it is the one that knows when it
  // is the run's again (a terminal whose job is resumed), and the one redraw is its own.
  virtual bool keeps_page() const { return false; }
  // The page as it stands once a change has been shown (or left out), for a display that
  // keeps it; the last call of every change.
  virtual void keep_page(const PageImage& page) { static_cast<void>(page); }
  // Draws the page last kept anew whole, laid out at the display's size now: blank, the page
  // in its top left corner, its cursor's row in view.
  virtual void draw_page_anew() {}

  // Whether the display shows UTF-8 (a terminal whose locale says so), on its page or in its
  // plain lines. Text from outside then keeps its characters beyond ASCII, each a UTF-8
  // sequence in one cell of the page.
  virtual bool shows_utf8() const { return false; }
  // Whether standard error takes UTF-8 whole: a file or a pipe does (whoever reads it gets the
  // bytes as they are), a terminal only where its locale says so.
  virtual bool error_output_takes_utf8() const { return true; }
  // Shows `chars` (light grey on black) on the page's `row` from `column` on; they fit the
  // page's row. Each byte is a cell, but for a UTF-8 sequence on a display that shows UTF-8,
  // which the console gives only whole and well formed: a cell too.
  virtual void put(ScreenPosition at, std::string_view chars) = 0;
  // The page's cursor went to the first column of the next line (`scrolled` false), or the
  // window of page rows 0 to 23 scrolled up one row and the cursor stands at the start of row
  // 23; page row 24 stays as it is.
  virtual void new_line(ScreenPosition cursor, bool scrolled) = 0;
  // The whole display became blank, the page stands in its top left corner and the cursor
  // there.
  virtual void clear() = 0;
  // The page's cursor; before the first clear the display's cursor follows its output instead.
  virtual void set_cursor(ScreenPosition cursor) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  // Sends what is pending to the display.
  virtual void flush() = 0;
  // Hands the display back as it was found, but for what was written on it: the cursor at the
  // page's `cursor` (after a clear), shown, the display's own colours.
  virtual void finish(ScreenPosition cursor) = 0;
};

}  // namespace actrep

#endif  // ACTREP_HOST_SCREEN_H_
