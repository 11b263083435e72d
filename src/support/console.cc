#include "support/console.h"

#include <algorithm>

namespace actrep {

Console::Console(HostScreen* display, Switch snow_check) : display_(display) {
  // A terminal knows no CGA: snow avoidance is on only when CGASNOWCHK asks for it.
  state_.snow_avoidance = snow_check == Switch::on;
  if (display_ == nullptr) return;
  state_.columns = display_->size().columns >= 80 ? 80 : 40;
}

std::string Console::row_text(int row) const {
  std::string text;
  for (int column = 0; column < state_.columns; ++column) text += page_[row][column].character;
  return text;
}

void Console::new_line() {
  ScreenPosition& cursor = state_.cursor;
  cursor.column = 0;
  if (cursor.row < 23) {
    ++cursor.row;
    if (display_) display_->new_line(cursor, false);
    return;
  }
  // Rows 1 to 23 move up one; row 23 becomes blank. Row 24, the last line, never scrolls: a
  // cursor that stood on it goes up into the window.
  cursor.row = 23;
  std::copy(page_.begin() + 1, page_.begin() + 24, page_.begin());
  page_[23].fill(Cell{' ', state_.attribute});
  if (display_) display_->new_line(cursor, true);
}

void Console::write_screen_chars(std::string_view text) {
  if (text.empty()) return;
  if (display_) display_->set_cursor_visible(false);
  ScreenPosition& cursor = state_.cursor;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      new_line();
      ++i;
      continue;
    }
    // The characters up to a line end or the end of the row go out to the display together.
    const ScreenPosition start = cursor;
    const std::size_t room = static_cast<std::size_t>(state_.columns - cursor.column);
    std::size_t n = 0;
    while (n < room && i + n < text.size() && text[i + n] != '\r' && text[i + n] != '\n') {
      page_[cursor.row][cursor.column + n] = Cell{text[i + n], state_.attribute};
      ++n;
    }
    cursor.column += static_cast<int>(n);
    if (display_) display_->put(start, text.substr(i, n));
    i += n;
    if (cursor.column == state_.columns) new_line();
  }
  if (display_) {
    display_->set_cursor(cursor);
    display_->set_cursor_visible(true);
    display_->flush();
  }
}

void Console::write_screen_text(std::string_view text) {
  if (state_.cursor.column + text.size() > static_cast<std::size_t>(state_.columns)) {
    end_screen_line();
  }
  write_screen_chars(text);
}

void Console::clear_screen() {
  for (auto& row : page_) row.fill(Cell{' ', state_.attribute});
  state_.cursor = {0, 0};
  if (display_) {
    display_->clear();
    display_->set_cursor(state_.cursor);
    display_->flush();
  }
}

void Console::finish_console() {
  if (display_) display_->finish(state_.cursor);
}

}  // namespace actrep
