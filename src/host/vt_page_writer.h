// The page on a display that takes VT/ANSI sequences: the POSIX terminal and the Windows
// console in its virtual-terminal mode both draw through this writer, so that the sequences
// (the cursor's position, the scroll region, the clear, the colours) and the mapping of
// host/screen.h are written once.
//
// The writer turns each change of the page into bytes, pending until the display sends them;
// it keeps where the display's cursor is after them, so that a cursor that is where it must be
// is not moved again. Until the first clear the bytes follow the display's own cursor; after it
// the page stands in the display's top left corner.
//
// The whole page drawn anew (draw_page) is written into any buffer, a fixed one included:
// nothing of it allocates, so that a signal handler may draw the page when the process is
// resumed.
#ifndef ACTREP_HOST_VT_PAGE_WRITER_H_
#define ACTREP_HOST_VT_PAGE_WRITER_H_

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "host/screen.h"

namespace actrep {

// Bytes appended to a buffer of a fixed size, without allocating; what does not fit is left
// out, and whole() tells.
class FixedBytes {
 public:
  FixedBytes(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  void append(std::string_view bytes) {
    if (bytes.size() > capacity_ - size_) {
      whole_ = false;
      return;
    }
    bytes.copy(buffer_ + size_, bytes.size());
    size_ += bytes.size();
  }
  void push_back(char c) { append({&c, 1}); }
  std::string_view bytes() const { return {buffer_, size_}; }
  bool whole() const { return whole_; }

 private:
  char* buffer_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool whole_ = true;
};

namespace vt {

inline constexpr std::string_view kPageColours = "\x1b[0;37;40m";  // attribute 07h
inline constexpr std::string_view kClear = "\x1b[H\x1b[2J";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kResetRegion = "\x1b[r";

template <typename Out>
void number(Out& out, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && count < 12);
  while (count > 0) out.push_back(digits[--count]);
}

// Moves the cursor to a display cell (from 0).
template <typename Out>
void cursor_to(Out& out, ScreenPosition at) {
  out.append("\x1b[");
  number(out, at.row + 1);
  out.push_back(';');
  number(out, at.column + 1);
  out.push_back('H');
}

// The page's characters as the display shows them: a byte that is not printable ASCII is '?',
// but on a display that shows UTF-8 the bytes of the UTF-8 sequences that the console gives
// whole (host/screen.h). Returns how many cells they take, at most `room`: what does not fit
// is left out.
template <typename Out>
int shown_chars(Out& out, std::string_view chars, bool utf8 = false,
                int room = std::numeric_limits<int>::max()) {
  int cells = 0;
  for (const char c : chars) {
    const auto byte = static_cast<unsigned char>(c);
    const bool continuation = utf8 && (byte & 0xC0) == 0x80;
    if (!continuation && cells == room) break;
    out.push_back((byte >= 0x20 && byte < 0x7F) || (utf8 && byte >= 0x80) ? c : '?');
    if (!continuation) ++cells;
  }
  return cells;
}

// The display's rows from its first to `bottom` - 1 scroll up one row, the row that comes in
// blank. An index (ESC D) on the bottom line of a region scrolls the region alone.
template <typename Out>
void scroll_region_up(Out& out, int bottom) {
  out.append("\x1b[1;");
  number(out, bottom);
  out.push_back('r');
  cursor_to(out, {bottom - 1, 0});
  out.append(
      "\x1b"
      "D");
  out.append(kResetRegion);
}

// The most bytes that the page drawn anew takes: every cell a character of four bytes, and the
// sequences around them (the colours, the clear, a cursor's move a row, the cursor's place).
inline constexpr std::size_t kMostPageBytes = 25 * 80 * 4 + 25 * 16 + 64;

// The whole page drawn anew on a display of `size`, the page row `top` on its first row: the
// display blank, each row's characters up to its last that is not blank, shown as put shows
// them (`utf8`: the display shows UTF-8), the cursor where the page has it (on the nearest row
// shown), shown.
template <typename Out>
void draw_page(Out& out, const PageImage& page, int top, ScreenSize size, bool colours, bool utf8) {
  if (colours) out.append(kPageColours);
  out.append(kClear);
  const int columns = std::min(page.columns, size.columns);
  for (int row = 0; row < static_cast<int>(page.characters.size()); ++row) {
    const int shown = row - top;
    if (shown < 0 || shown >= size.rows) continue;
    const auto& cells = page.characters[row];
    int end = columns;  // after the last cell that is not blank
    while (end > 0 && character_bytes(cells[end - 1]) == " ") --end;
    if (end == 0) continue;
    cursor_to(out, {shown, 0});
    for (int column = 0; column < end; ++column) {
      shown_chars(out, character_bytes(cells[column]), utf8, 1);
    }
  }
  cursor_to(out, {std::clamp(page.cursor.row - top, 0, size.rows - 1),
                  std::min(page.cursor.column, size.columns - 1)});
  out.append(kShowCursor);
}

}  // namespace vt

// The changes of the page as VT bytes, for a display of a known size.
class VtPageWriter {
 public:
  // How the display scrolls all its rows at once: an index on its last row (a terminal), or
  // within a region of them all (a console, where the index would move its window through the
  // screen buffer).
  enum class WholeScroll { index, region };

  // `utf8`: the display shows UTF-8, and is given the console's UTF-8 sequences as they are.
  explicit VtPageWriter(bool colours, WholeScroll whole_scroll = WholeScroll::index,
                        bool utf8 = false)
      : colours_(colours), whole_scroll_(whole_scroll), utf8_(utf8) {}

  void set_size(ScreenSize size) { size_ = size; }
  ScreenSize size() const { return size_; }
  // After the first clear: the page stands in the display's top left corner.
  bool placed() const { return placed_; }
  int top() const { return window_.top(); }

  // The operations of host/screen.h, as bytes appended to pending().
  void put(ScreenPosition at, std::string_view chars);
  void new_line(ScreenPosition cursor, bool scrolled);
  void clear();
  void set_cursor(ScreenPosition cursor) { move_to(cursor); }
  void set_cursor_visible(bool visible) { pending_ += visible ? vt::kShowCursor : vt::kHideCursor; }
  // The page drawn anew whole at the display's size now, with the page's cursor in view.
  void draw_page(const PageImage& page);
  // The display was given back (its colours reset): they are set again before the next text.
  void forget_colours() { colours_set_ = false; }
  // Someone else drew `page` anew on the display, its row `top` on the display's first row.
  void take_drawn_page(const PageImage& page, int top);

  std::string& pending() { return pending_; }

 private:
  void use_page_colours();
  void move_to(ScreenPosition page_position);
  void scroll_up(int rows);

  bool colours_;
  WholeScroll whole_scroll_;
  bool utf8_;
  bool colours_set_ = false;
  ScreenSize size_ = {80, 25};
  bool placed_ = false;
  PageWindow window_;
  std::optional<ScreenPosition> cursor_;  // display cell of the cursor after pending, if known
  std::string pending_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_VT_PAGE_WRITER_H_
