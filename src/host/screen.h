// The display that shows the console's text page: on a host, the terminal.
//
// The console (support/console.h) keeps the page itself and tells the display each change as
// it makes it: cells written on one row, a new line (which may scroll the window of lines 1 to
// 24), a clear, the cursor. The display never reads the page back. An implementation never
// throws and reports nothing: a display that fails simply shows less.
#ifndef ACTREP_HOST_SCREEN_H_
#define ACTREP_HOST_SCREEN_H_

#include <optional>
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

class HostScreen {
 public:
  virtual ~HostScreen() = default;

  virtual ScreenSize size() const = 0;
  // Where the display's cursor stands at the start, when it can be learned.
  virtual std::optional<ScreenPosition> start_cursor() const = 0;

  // Shows `chars` (light grey on black) on `row` from `column` on; they fit the row.
  virtual void put(ScreenPosition at, std::string_view chars) = 0;
  // The cursor went to the first column of the next line (`scrolled` false), or the window of
  // rows 0 to 23 scrolled up one row and the cursor stands at the start of row 23.
  virtual void new_line(ScreenPosition cursor, bool scrolled) = 0;
  // Rows 0 to 24 became blank and the cursor stands at the top left corner.
  virtual void clear() = 0;
  virtual void set_cursor(ScreenPosition cursor) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  // Sends what is pending to the display.
  virtual void flush() = 0;
  // Hands the display back as it was found, but for what was written on it.
  virtual void finish(ScreenPosition cursor) = 0;
};

}  // namespace actrep

#endif  // ACTREP_HOST_SCREEN_H_
