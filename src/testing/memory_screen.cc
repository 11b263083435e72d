#include "testing/memory_screen.h"

#include <algorithm>

namespace actrep {

MemoryScreen::MemoryScreen(ScreenSize size, std::optional<ScreenPosition> start,
                           std::vector<std::string> lines)
    : size_(size),
      start_(start),
      grid_(size.rows, std::string(size.columns, ' ')),
      cursor_(start.value_or(ScreenPosition{0, 0})) {
  for (std::size_t row = 0; row < lines.size() && row < grid_.size(); ++row) {
    grid_[row].replace(0, std::min(lines[row].size(), grid_[row].size()), lines[row]);
  }
}

void MemoryScreen::put(ScreenPosition at, std::string_view chars) {
  puts_with_cursor_shown_ += cursor_visible_;
  if (at.row >= size_.rows) return;
  grid_[at.row].replace(at.column, chars.size(), chars);
  grid_[at.row].resize(size_.columns, ' ');
  cursor_ = {at.row, at.column + static_cast<int>(chars.size())};
}

void MemoryScreen::new_line(ScreenPosition cursor, bool scrolled) {
  if (scrolled) {
    std::rotate(grid_.begin(), grid_.begin() + 1, grid_.begin() + 24);
    grid_[23].assign(size_.columns, ' ');
  }
  cursor_ = cursor;
}

void MemoryScreen::clear() {
  for (int row = 0; row < std::min(25, size_.rows); ++row) grid_[row].assign(size_.columns, ' ');
  cursor_ = {0, 0};
}

void MemoryScreen::finish(ScreenPosition cursor) {
  cursor_ = cursor;
  cursor_visible_ = true;
  finished_ = true;
}

std::string MemoryScreen::line(int row) const {
  std::string text = grid_[row];
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace actrep
