// The console: the text page that the program writes its screen output on.
//
// The page stands in for the PC's video memory: 25 rows of 80 or 40 cells, each a character
// and an attribute (07h, light grey on black), with a cursor that the console keeps itself.
// Lines 1 to 24 form a window that scrolls; line 25 never scrolls. Every change is also shown
// on the display (host/screen.h) when there is one; the page is kept either way, so that tests
// read what a person would see. Output never goes through standard output.
//
// A display that is not the run's when a change comes (a terminal whose foreground is another
// job) is not told of it; the next change that finds it the run's again has it draw the page
// anew whole first, from the page that such a display keeps: the console gives it the page
// after every change, and builds that image for no other display. A display that takes no page
// gets nothing but an error's plain lines.
//
// Where the display's cursor stands at the start is never asked: the page's cursor starts at
// the top left corner, and until the first clear the display shows the output at its own
// cursor (host/screen.h), so that a line end and a message land below whatever it showed.
#ifndef ACTREP_SUPPORT_CONSOLE_H_
#define ACTREP_SUPPORT_CONSOLE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/screen.h"
#include "support/environment_switch.h"

namespace actrep {

struct Cell {
  char character = ' ';
  std::uint8_t attribute = 0x07;
  // On a display that shows UTF-8, the bytes after `character` of a character from outside
  // that takes more than one (zeros after the last).
  std::array<char, 3> rest = {};
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ConsoleState {
  int columns = 80;                // 80, or 40 on a display narrower than 80
  ScreenPosition cursor = {0, 0};  // where the next character goes
  std::uint8_t attribute = 0x07;   // for every character written and every blank
  bool snow_avoidance = false;     // CGASNOWCHK: kept, changes nothing on a terminal
};

class Console {
 public:
  static constexpr int kRows = 25;
  static constexpr int kMaxColumns = 80;

  // Starts the console on `display` (nullptr: none; the page is kept all the same), with the
  // cursor at the top left corner.
  Console(HostScreen* display, Switch snow_check);

  // Blanks the page and puts the cursor at the top left corner.
  void clear_screen();
  // Writes one text item: a text that does not fit the rest of the line starts a new line.
  void write_screen_text(std::string_view text);
  // Writes characters at the cursor; CR and LF start a new line, and the line wraps at the
  // last column. On a display that shows UTF-8, a well-formed UTF-8 sequence is one cell.
  void write_screen_chars(std::string_view text);
  // Writes text from outside (a host path, the host's reason) at the cursor, escaped where a
  // terminal would act on it (support/printable_text.h; UTF-8 is kept on a display that shows
  // it). Lines break after a space or a path's separator, so that a word or a name is not cut;
  // a word longer than a row is cut between characters, never inside an escape. Returns
  // whether every change was shown on the display.
  bool write_host_text(std::string_view text);
  // Ends the current line.
  void end_screen_line() { write_screen_chars("\r"); }
  // Hands the display back: the cursor where the console has it, the cursor shown.
  void finish_console();
  // Takes the mode (80 or 40 columns) that the display's width now calls for: the display may
  // have been resized since the run began. Text already on the page stays where it is.
  void follow_display_size();

  bool has_display() const { return display_ != nullptr; }
  // Whether the last change of the page was shown on the display.
  bool last_change_shown() const { return last_change_shown_; }
  // Writes `lines` (each with its line end, text from outside already escaped) as plain text on
  // a display that takes no page, and tells whether they reached it (false also with no
  // display, or one that takes a page). Where the display says its width, a line longer than a
  // row breaks as host text does on the page: after a space (left out) or a path's separator,
  // and within a word longer than a row between characters, never inside an escape.
  bool write_plain_lines(std::string_view lines);
  // Whether the plain lines may keep valid UTF-8 from outside: their display shows it.
  bool plain_lines_show_utf8() const { return display_ != nullptr && display_->shows_utf8(); }
  // Whether standard error takes valid UTF-8 from outside whole. Without a display there is
  // no terminal to follow: what it writes to is taken as a file or a pipe.
  bool error_output_takes_utf8() const {
    return display_ == nullptr || display_->error_output_takes_utf8();
  }
  // Whether what is written on standard error appears on the display.
  bool display_shows_error_output() const {
    return display_ != nullptr && display_->shows_error_output();
  }
  const ConsoleState& state() const { return state_; }
  Cell cell(int row, int column) const { return page_[row][column]; }
  // The characters of one row, as many as the mode has columns (a UTF-8 character's bytes
  // all).
  std::string row_text(int row) const;

 private:
  void new_line();
  // Whether the change about to be made is shown; draws the page anew first when the display
  // missed a change before.
  bool begin_change();
  // Ends a change: the page as it now stands goes to a display that keeps it.
  void end_change(bool shown);

  HostScreen* display_;
  HostScreen* page_display_;   // the display when it takes the page, else nullptr
  bool utf8_;                  // the page's display shows UTF-8
  bool page_cleared_ = false;  // the page has been cleared once: it stands in the corner
  bool missed_ = false;        // a change was not shown
  bool last_change_shown_ = false;
  bool drawing_ = false;  // the change being made is shown
  ConsoleState state_;
  std::array<std::array<Cell, kMaxColumns>, kRows> page_{};
};

}  // namespace actrep

#endif  // ACTREP_SUPPORT_CONSOLE_H_
