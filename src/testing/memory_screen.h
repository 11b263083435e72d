// An in-memory display behind the HostScreen interface, for the tests.
//
// It keeps its own grid of characters from what the console tells it, the way a terminal
// would show them, so that a test sees what a person would see on a display of a chosen size
// and with a chosen start cursor. Until the first clear it writes at its own cursor, wraps at
// its last column and scrolls at its last row as a terminal does; after it the page stands in
// its top left corner, and a display of fewer than 25 rows scrolls to follow the page's cursor.
#ifndef ACTREP_TESTING_MEMORY_SCREEN_H_
#define ACTREP_TESTING_MEMORY_SCREEN_H_

#include <string>
#include <vector>

#include "host/screen.h"

namespace actrep {

class MemoryScreen final : public HostScreen {
 public:
  // A display of `size` whose rows hold `lines` at the start, its cursor at `start`.
  MemoryScreen(ScreenSize size, ScreenPosition start, std::vector<std::string> lines = {});

  ScreenSize size() override { return size_; }
  bool can_draw() override { return own_; }
  bool draws_page() const override { return takes_page_; }
  void write_plain_lines(std::string_view lines) override { plain_lines_ += lines; }
  int plain_line_width() override { return plain_line_width_; }
  bool shows_error_output() const override { return error_output_; }
  bool shows_utf8() const override { return utf8_; }
  bool error_output_takes_utf8() const override { return error_output_utf8_; }
  bool keeps_page() const override { return true; }
  void keep_page(const PageImage& page) override { kept_ = page; }
  void draw_page_anew() override;
  void put(ScreenPosition at, std::string_view chars) override;
  void new_line(ScreenPosition cursor, bool scrolled) override;
  void clear() override;
  void set_cursor(ScreenPosition cursor) override;
  void set_cursor_visible(bool visible) override { cursor_visible_ = visible; }
  void flush() override {}
  void finish(ScreenPosition cursor) override;

  // A row as shown, without the blanks at its end.
  std::string line(int row) const;
  // The display's own cursor; its column is the number of columns after a write that filled
  // the last one (the cursor then waits to wrap).
  ScreenPosition cursor() const { return cursor_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool finished() const { return finished_; }

  // The host's answers, as a test sets them: whether the display is the run's now (a
  // terminal's foreground), whether it takes a page, whether standard error writes on it. A
  // resize takes effect at once, and keeps what the display shows.
  void set_own(bool own) { own_ = own; }
  void set_takes_page(bool takes_page) { takes_page_ = takes_page; }
  void set_error_output(bool error_output) { error_output_ = error_output; }
  // Whether the display shows UTF-8; set before a console is started on it.
  void set_utf8(bool utf8) { utf8_ = utf8; }
  // Whether standard error takes UTF-8 whole (a file, a pipe, a terminal whose locale is UTF-8).
  void set_error_output_utf8(bool utf8) { error_output_utf8_ = utf8; }
  // The width that a display taking no page says its plain lines have (0: it says none).
  void set_plain_line_width(int width) { plain_line_width_ = width; }
  void resize(ScreenSize size);
  const std::string& plain_lines() const { return plain_lines_; }
  const PageImage& kept_page() const { return kept_; }
  // How many puts came while the cursor was visible.
  int puts_with_cursor_shown() const { return puts_with_cursor_shown_; }
  // How many times the page was drawn anew.
  int redraws() const { return redraws_; }

 private:
  // Moves the display's cursor down a row, scrolling rows 0 to `bottom` at row `bottom`.
  void line_feed(int bottom);
  ScreenPosition shown_at(ScreenPosition page_position) const;

  ScreenSize size_;
  // Each cell's character: a byte, or a UTF-8 sequence on a display that shows UTF-8.
  using Row = std::vector<std::string>;
  Row blank_row() const { return Row(static_cast<std::size_t>(size_.columns), " "); }
  // `chars` cut into the cells they take.
  Row cells_of(std::string_view chars) const;
  std::vector<Row> grid_;
  ScreenPosition cursor_;
  bool placed_ = false;  // after the first clear
  PageWindow window_;
  bool cursor_visible_ = true;
  bool finished_ = false;
  int puts_with_cursor_shown_ = 0;
  int redraws_ = 0;
  bool own_ = true;
  bool takes_page_ = true;
  bool error_output_ = true;
  bool utf8_ = false;
  bool error_output_utf8_ = true;
  int plain_line_width_ = 0;
  std::string plain_lines_;
  PageImage kept_{};
};

}  // namespace actrep

#endif  // ACTREP_TESTING_MEMORY_SCREEN_H_
