#include "host/vt_page_writer.h"

namespace actrep {

void VtPageWriter::use_page_colours() {
  if (colours_set_ || !colours_) return;
  pending_ += vt::kPageColours;
  colours_set_ = true;
}

void VtPageWriter::move_to(ScreenPosition page_position) {
  if (!placed_) return;  // the display's cursor follows the output by itself
  // A cursor on a row that the display does not show waits on the nearest row it does.
  const ScreenPosition at{std::clamp(window_.shown_row(page_position.row), 0, size_.rows - 1),
                          std::min(page_position.column, size_.columns - 1)};
  if (cursor_ && cursor_->row == at.row && cursor_->column == at.column) return;
  vt::cursor_to(pending_, at);
  cursor_ = at;
}

void VtPageWriter::put(ScreenPosition at, std::string_view chars) {
  int room = std::numeric_limits<int>::max();  // cells
  if (placed_) {
    const int row = window_.shown_row(at.row);
    if (row < 0 || row >= size_.rows || at.column >= size_.columns) return;  // not shown
    room = size_.columns - at.column;
    move_to(at);
  }
  use_page_colours();
  const int cells = vt::shown_chars(pending_, chars, utf8_, room);
  // After the last column the display's cursor stands in its wrap state: ask for a position.
  if (cursor_) cursor_->column += cells;
  if (cursor_ && cursor_->column >= size_.columns) cursor_.reset();
}

// Scrolls the display's rows 0 to `rows` - 1 up one row; the row that comes in is blank.
void VtPageWriter::scroll_up(int rows) {
  use_page_colours();
  if (rows < size_.rows || whole_scroll_ == WholeScroll::region) {
    vt::scroll_region_up(pending_, rows);
    cursor_.reset();  // resetting the region moves the cursor
    return;
  }
  // The whole display scrolls: no region is needed.
  vt::cursor_to(pending_, {rows - 1, 0});
  pending_ +=
      "\x1b"
      "D";
  cursor_ = ScreenPosition{rows - 1, 0};
}

void VtPageWriter::new_line(ScreenPosition cursor, bool scrolled) {
  if (!placed_) {
    pending_ += "\r\n";
    return;
  }
  if (const int rows = window_.rows_to_scroll(cursor, scrolled, size_.rows)) scroll_up(rows);
  move_to(cursor);
}

void VtPageWriter::clear() {
  use_page_colours();
  pending_ += vt::kClear;
  placed_ = true;
  window_.reset();
  cursor_ = ScreenPosition{0, 0};
}

void VtPageWriter::draw_page(const PageImage& page) {
  const int top = PageWindow::top_showing(window_.top(), page.cursor.row, size_.rows);
  vt::draw_page(pending_, page, top, size_, colours_, utf8_);
  take_drawn_page(page, top);
}

void VtPageWriter::take_drawn_page(const PageImage& page, int top) {
  placed_ = true;
  window_.show_from(top);
  colours_set_ = colours_;
  cursor_ = ScreenPosition{std::clamp(page.cursor.row - top, 0, size_.rows - 1),
                           std::min(page.cursor.column, size_.columns - 1)};
}

}  // namespace actrep
