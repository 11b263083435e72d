// The controlling terminal as the display of the console's page.
//
// The page is mirrored with plain VT/ANSI sequences on /dev/tty, never on standard output or
// standard error, so that redirecting those changes nothing on the screen. The page maps onto
// the terminal's first 25 rows; the window of lines 1 to 24 scrolls through a scroll region,
// so line 25 stays as it is. Until the first clear, when the terminal does not tell where its
// cursor stands, output simply continues from wherever that is.
//
// What the program changes on the terminal (the cursor hidden during a write, the colours, a
// scroll region, the input mode while the cursor position is asked for) is given back at the
// end, and also when a break from the keyboard or a termination signal ends the process; the
// signal's default action then ends it.
#ifndef ACTREP_HOST_TERMINAL_H_
#define ACTREP_HOST_TERMINAL_H_

#include <memory>
#include <optional>
#include <string>

#include "host/screen.h"

namespace actrep {

class Terminal final : public HostScreen {
 public:
  // The controlling terminal, or nullptr when the process has none.
  static std::unique_ptr<Terminal> open_controlling();
  // A terminal on an open descriptor; the query of the cursor waits up to `reply_ms` for an
  // answer.
  Terminal(int fd, bool owns_fd, int reply_ms = 200);
  ~Terminal() override;

  ScreenSize size() const override { return size_; }
  std::optional<ScreenPosition> start_cursor() const override { return start_cursor_; }
  void put(ScreenPosition at, std::string_view chars) override;
  void new_line(ScreenPosition cursor, bool scrolled) override;
  void clear() override;
  void set_cursor(ScreenPosition cursor) override;
  void set_cursor_visible(bool visible) override;
  void flush() override;
  void finish(ScreenPosition cursor) override;

 private:
  std::optional<ScreenPosition> query_cursor(int reply_ms);
  void move_to(ScreenPosition at);
  void use_page_colours();

  int fd_;
  bool owns_fd_;
  bool finished_ = false;
  ScreenSize size_ = {80, 25};
  std::optional<ScreenPosition> start_cursor_;
  // Until the first clear, when the start cursor is unknown, positions are not sent: the
  // terminal's cursor follows the output by itself.
  bool positions_known_ = false;
  std::optional<ScreenPosition> terminal_cursor_;  // where the terminal's cursor is, if known
  bool colours_set_ = false;
  std::string pending_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_TERMINAL_H_
