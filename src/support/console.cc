#include "support/console.h"

#include <algorithm>

#include "support/printable_text.h"

namespace actrep {

Console::Console(HostScreen* display, Switch snow_check)
    : display_(display),
      page_display_(display != nullptr && display->draws_page() ? display : nullptr),
      utf8_(page_display_ != nullptr && page_display_->shows_utf8()) {
  // A terminal knows no CGA: snow avoidance is on only when CGASNOWCHK asks for it.
  state_.snow_avoidance = snow_check == Switch::on;
  follow_display_size();
}

void Console::follow_display_size() {
  if (page_display_ == nullptr) return;
  state_.columns = page_display_->size().columns >= 80 ? 80 : 40;
  // A cursor beyond the new last column waits there to wrap, as after a full row.
  state_.cursor.column = std::min(state_.cursor.column, state_.columns);
}

namespace {

// How many bytes the unit of escaped text at the start of `text` takes: an escape as
// support/printable_text writes it ("\x1b", "\033", "\n" ...), a UTF-8 sequence, or one byte. A
// backslash of a path before such letters reads as an escape too: a unit that is not cut, at
// worst, where it could have been.
std::size_t escaped_unit(std::string_view text) {
  if (text.size() >= 4 && (text.starts_with("\\x") || text.starts_with("\\033"))) return 4;
  if (text.size() >= 2 && text[0] == '\\' &&
      std::string_view("abtnvfr").find(text[1]) != std::string_view::npos) {
    return 2;
  }
  if (static_cast<unsigned char>(text[0]) >= 0x80) {
    return std::max<std::size_t>(1, utf8_sequence(text));
  }
  return 1;
}

// Calls write(std::string_view) with `line` (no line end) in rows of at most `width` cells, a
// line end after each but the last.
template <typename Write>
void write_plain_rows(std::string_view line, std::size_t width, Write write) {
  while (true) {
    std::size_t cells = 0;
    std::size_t end = 0;   // bytes that fit the row
    std::size_t cut = 0;   // where the row may end, 0: nowhere yet
    std::size_t next = 0;  // where the next row starts then
    while (end < line.size()) {
      if (line[end] == ' ' && end > 0) {
        cut = end;
        next = end + 1;
      }
      const std::string_view unit = line.substr(end, escaped_unit(line.substr(end)));
      // An escape takes a cell for each of its bytes, a character one.
      const std::size_t unit_cells = unit_width(unit);
      // A unit wider than a whole row still goes on one, alone.
      if (cells + unit_cells > width && end > 0) break;
      cells += unit_cells;
      end += unit.size();
      if (unit == "/" || unit == "\\") {
        cut = end;
        next = end;
      }
    }
    if (end == line.size()) {
      write(line);
      return;
    }
    if (cut == 0) cut = next = end;  // a word longer than the row
    write(line.substr(0, cut));
    write("\n");
    line.remove_prefix(next);
  }
}

}  // namespace

bool Console::write_plain_lines(std::string_view lines) {
  if (display_ == nullptr || page_display_ != nullptr || !display_->can_draw()) return false;
  // A terminal taken as dumb may wrap as soon as a row's last column is written (it lacks the
  // VT's deferred wrap), and a line end after that would leave a blank row: rows stop one
  // column short of its width.
  const int width = display_->plain_line_width() - 1;
  if (width < 1) {
    display_->write_plain_lines(lines);
    return true;
  }
  const auto write = [&](std::string_view bytes) { display_->write_plain_lines(bytes); };
  while (!lines.empty()) {
    const std::size_t end = std::min(lines.find('\n'), lines.size());
    write_plain_rows(lines.substr(0, end), static_cast<std::size_t>(width), write);
    if (end < lines.size()) write("\n");
    lines.remove_prefix(std::min(end + 1, lines.size()));
  }
  return true;
}

bool Console::begin_change() {
  last_change_shown_ = false;
  if (page_display_ == nullptr) return false;
  if (!page_display_->can_draw()) {
    missed_ = true;
    return false;
  }
  if (missed_) {
    missed_ = false;
    // Before the first clear, what was missed went to wherever the display's cursor stood: it
    // is simply lost. After it, the display draws the page it kept.
    if (page_cleared_) page_display_->draw_page_anew();
  }
  last_change_shown_ = true;
  return true;
}

void Console::end_change(bool shown) {
  if (page_display_ == nullptr) return;
  if (shown) page_display_->flush();
  if (!page_display_->keeps_page()) return;
  PageImage image;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kMaxColumns; ++column) {
      const Cell& cell = page_[row][column];
      image.characters[row][column] = {cell.character, cell.rest[0], cell.rest[1], cell.rest[2]};
    }
  }
  image.columns = state_.columns;
  image.cursor = state_.cursor;
  page_display_->keep_page(image);
}

std::string Console::row_text(int row) const {
  std::string text;
  for (int column = 0; column < state_.columns; ++column) {
    const Cell& cell = page_[row][column];
    text += cell.character;
    for (const char c : cell.rest) {
      if (c == '\0') break;
      text += c;
    }
  }
  return text;
}

void Console::new_line() {
  ScreenPosition& cursor = state_.cursor;
  cursor.column = 0;
  if (cursor.row < 23) {
    ++cursor.row;
    if (drawing_) page_display_->new_line(cursor, false);
    return;
  }
  // Rows 1 to 23 move up one; row 23 becomes blank. Row 24, the last line, never scrolls: a
  // cursor that stood on it goes up into the window.
  cursor.row = 23;
  std::copy(page_.begin() + 1, page_.begin() + 24, page_.begin());
  page_[23].fill(Cell{' ', state_.attribute});
  if (drawing_) page_display_->new_line(cursor, true);
}

void Console::write_screen_chars(std::string_view text) {
  if (text.empty()) return;
  drawing_ = begin_change();
  if (drawing_) page_display_->set_cursor_visible(false);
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
    std::size_t cells = 0;
    std::size_t n = 0;  // bytes
    while (cells < room && i + n < text.size() && text[i + n] != '\r' && text[i + n] != '\n') {
      Cell cell{text[i + n], state_.attribute};
      std::size_t length = 1;
      if (utf8_ && static_cast<unsigned char>(text[i + n]) >= 0x80) {
        length = std::max<std::size_t>(1, utf8_sequence(text.substr(i + n)));
        std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(i + n + 1), length - 1,
                    cell.rest.begin());
      }
      page_[cursor.row][cursor.column + cells] = cell;
      n += length;
      ++cells;
    }
    cursor.column += static_cast<int>(cells);
    if (drawing_) page_display_->put(start, text.substr(i, n));
    i += n;
    if (cursor.column == state_.columns) new_line();
  }
  if (drawing_) {
    page_display_->set_cursor(cursor);
    page_display_->set_cursor_visible(true);
  }
  end_change(drawing_);
  drawing_ = false;
}

bool Console::write_host_text(std::string_view text) {
  const KeepUtf8 keep = utf8_ ? KeepUtf8::yes : KeepUtf8::no;
  const auto columns = static_cast<std::size_t>(state_.columns);
  bool shown = true;
  const auto write = [&](std::string_view chars) {
    write_screen_chars(chars);
    shown = shown && last_change_shown_;
  };
  while (!text.empty()) {
    // A word runs to the next space or path separator, that one included: a break after a
    // separator keeps a name whole on the next row. The bytes looked for are ASCII, so that
    // neither a UTF-8 character nor an escape is ever cut.
    const std::size_t found = text.find_first_of(" /\\");
    const std::size_t end = found == std::string_view::npos ? text.size() : found + 1;
    const std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    const bool spaced = word.back() == ' ';
    const std::string_view body = spaced ? word.substr(0, word.size() - 1) : word;
    const std::size_t width = printable_width(body, keep);
    const auto column = static_cast<std::size_t>(state_.cursor.column);
    if (column > 0 && column + width > columns && width <= columns) write("\r");
    if (width > columns) {
      for_each_printable_unit(body, keep, [&](std::string_view unit) {
        if (static_cast<std::size_t>(state_.cursor.column) + unit_width(unit) > columns) {
          write("\r");
        }
        write(unit);
      });
    } else {
      for_each_printable_piece(body, keep, write);
    }
    // A space that a break put at the start of a row is left out.
    if (spaced && state_.cursor.column != 0) write(" ");
  }
  return shown;
}

void Console::write_screen_text(std::string_view text) {
  if (state_.cursor.column + text.size() > static_cast<std::size_t>(state_.columns)) {
    end_screen_line();
  }
  write_screen_chars(text);
}

void Console::clear_screen() {
  follow_display_size();
  for (auto& row : page_) row.fill(Cell{' ', state_.attribute});
  state_.cursor = {0, 0};
  page_cleared_ = true;
  const bool shown = begin_change();
  if (shown) {
    // The page drawn anew, if it was, is blank now all the same.
    page_display_->clear();
    page_display_->set_cursor(state_.cursor);
  }
  end_change(shown);
}

void Console::finish_console() {
  if (page_display_ != nullptr) {
    // A display that missed changes is given the page anew only if it is the run's again.
    begin_change();
    page_display_->finish(state_.cursor);
  } else if (display_ != nullptr) {
    display_->finish(state_.cursor);
  }
}

}  // namespace actrep
