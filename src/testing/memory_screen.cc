/*
 * Turns the console's calls into a grid of one-character cells that a test can read back row by
 * row. Until clear() sets placed_, put and new_line ignore the positions they are given and work
 * at cursor_; from then on those positions are the page's, and window_ maps them to display rows.
 * draw_page_anew repaints the grid from the image last given to keep_page.
 */
#include "testing/memory_screen.h"

#include <algorithm>

namespace actrep {

// Lines and cells beyond the display are dropped. As utf8_ is still false here, each byte of a
// line takes a cell.
MemoryScreen::MemoryScreen(ScreenSize size, ScreenPosition start, std::vector<std::string> lines)
    : size_(size), grid_(size.rows, blank_row()), cursor_(start) {
  for (std::size_t row = 0; row < lines.size() && row < grid_.size(); ++row) {
    const Row cells = cells_of(lines[row]);
    std::copy_n(cells.begin(), std::min(cells.size(), grid_[row].size()), grid_[row].begin());
  }
}

MemoryScreen::Row MemoryScreen::cells_of(std::string_view chars) const {
  Row cells;
  for (const char c : chars) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    // A continuation byte joins a cell only when that cell begins with a lead byte; a stray one
    // gets its own. C3 A9 thus takes one cell with utf8_ set and two without.
    if (utf8_ && continuation && !cells.empty() &&
        static_cast<unsigned char>(cells.back().front()) >= 0xC0) {
      cells.back() += c;
    } else {
      cells.emplace_back(1, c);
    }
  }
  return cells;
}

ScreenPosition MemoryScreen::shown_at(ScreenPosition page_position) const {
  return {window_.shown_row(page_position.row), std::min(page_position.column, size_.columns - 1)};
}

void MemoryScreen::line_feed(int bottom) {
  if (cursor_.row < bottom) {
    ++cursor_.row;
    return;
  }
  // The rotation brings the top row to `bottom`, where it is blanked; rows below `bottom` stay
  // put.
  std::rotate(grid_.begin(), grid_.begin() + 1, grid_.begin() + bottom + 1);
  grid_[bottom] = blank_row();
}

void MemoryScreen::put(ScreenPosition at, std::string_view chars) {
  puts_with_cursor_shown_ += cursor_visible_;
  const Row cells = cells_of(chars);
  if (!placed_) {
    // At the display's own cursor, wrapping as a terminal does.
    for (const std::string& cell : cells) {
      // Wrapping waits for the next character: on 80 columns, the 80th leaves the column at 80 and
      // scrolls nothing.
      if (cursor_.column == size_.columns) {
        cursor_.column = 0;
        line_feed(size_.rows - 1);
      }
      grid_[cursor_.row][cursor_.column++] = cell;
    }
    return;
  }
  const ScreenPosition shown{window_.shown_row(at.row), at.column};
  if (shown.row < 0 || shown.row >= size_.rows || shown.column >= size_.columns) return;
  const auto count = std::min(cells.size(), static_cast<std::size_t>(size_.columns - shown.column));
  std::copy_n(cells.begin(), count, grid_[shown.row].begin() + shown.column);
  cursor_ = {shown.row, shown.column + static_cast<int>(count)};
}

void MemoryScreen::new_line(ScreenPosition cursor, bool scrolled) {
  if (!placed_) {
    cursor_.column = 0;
    line_feed(size_.rows - 1);
    return;
  }
  if (const int rows = window_.rows_to_scroll(cursor, scrolled, size_.rows)) {
    // Put on the last scrolling row first, so that line_feed scrolls instead of only moving down.
    cursor_ = {rows - 1, 0};
    line_feed(rows - 1);
  }
  cursor_ = shown_at(cursor);
}

void MemoryScreen::resize(ScreenSize size) {
  size_ = size;
  grid_.resize(static_cast<std::size_t>(size.rows), blank_row());
  for (auto& row : grid_) row.resize(static_cast<std::size_t>(size.columns), " ");
  cursor_.row = std::min(cursor_.row, size.rows - 1);
  cursor_.column = std::min(cursor_.column, size.columns);
}

void MemoryScreen::clear() {
  for (auto& row : grid_) row = blank_row();
  placed_ = true;
  window_.reset();
  cursor_ = {0, 0};
}

void MemoryScreen::draw_page_anew() {
  ++redraws_;
  // Worked out before clear(), which resets window_. With a top of 5, page row 7 goes to display
  // row 2.
  const int top = PageWindow::top_showing(window_.top(), kept_.cursor.row, size_.rows);
  clear();
  window_.show_from(top);
  const int columns = std::min(kept_.columns, size_.columns);
  for (int row = 0; row < static_cast<int>(kept_.characters.size()); ++row) {
    const int shown = row - top;
    if (shown >= 0 && shown < size_.rows) {
      for (int column = 0; column < columns; ++column) {
        grid_[shown][column] = std::string(character_bytes(kept_.characters[row][column]));
      }
    }
  }
  cursor_ = {std::clamp(kept_.cursor.row - top, 0, size_.rows - 1),
             std::min(kept_.cursor.column, size_.columns - 1)};
}

void MemoryScreen::set_cursor(ScreenPosition cursor) {
  if (placed_) cursor_ = shown_at(cursor);
}

void MemoryScreen::finish(ScreenPosition cursor) {
  set_cursor(cursor);
  cursor_visible_ = true;
  finished_ = true;
}

std::string MemoryScreen::line(int row) const {
  std::string text;
  for (const std::string& cell : grid_[row]) text += cell;
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace actrep
