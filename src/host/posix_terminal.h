// The controlling terminal as the display of the console's page.
//
// The page is mirrored with plain VT/ANSI sequences on /dev/tty, never on standard output or
// standard error, so that redirecting those changes nothing on the screen. Nothing is ever
// read from the terminal and its mode is never changed: keys typed ahead stay for the program
// that reads next. Until the first clear output simply goes on from wherever the terminal's
// cursor stands; after it the page stands in the top left corner of the terminal, the window of
// lines 1 to 24 scrolls through a scroll region, and a terminal of fewer rows than the page
// scrolls to keep the page's cursor in view (host/screen.h).
//
// A process that is not in the foreground of its terminal gets no Terminal: it draws nothing,
// so that it is never stopped for writing to the terminal, and behaves as a run without one.
//
// What the program changes on the terminal (the cursor hidden during a write, the colours) is
// given back at the end, and also when any signal whose default action ends the process does
// so; the signal's action then follows. A signal ignored at the start stays ignored.
#ifndef ACTREP_HOST_POSIX_TERMINAL_H_
#define ACTREP_HOST_POSIX_TERMINAL_H_

#include <memory>
#include <optional>
#include <string>

#include "host/screen.h"

namespace actrep {

class Terminal final : public HostScreen {
 public:
  // The controlling terminal, or nullptr when the process has none or is not in the
  // foreground of it.
  static std::unique_ptr<Terminal> open_controlling();
  // A terminal on an open descriptor, which is only written.
  Terminal(int fd, bool owns_fd);
  ~Terminal() override;

  ScreenSize size() const override { return size_; }
  void put(ScreenPosition at, std::string_view chars) override;
  void new_line(ScreenPosition cursor, bool scrolled) override;
  void clear() override;
  void set_cursor(ScreenPosition cursor) override;
  void set_cursor_visible(bool visible) override;
  void flush() override;
  void finish(ScreenPosition cursor) override;

 private:
  // Moves the terminal's cursor to the terminal cell of a page position.
  void move_to(ScreenPosition page_position);
  void scroll_up(int bottom_row);
  void use_page_colours();

  int fd_;
  bool owns_fd_;
  bool finished_ = false;
  ScreenSize size_ = {80, 25};
  // False until the first clear: the terminal's cursor follows the output by itself.
  bool placed_ = false;
  PageWindow window_;
  std::optional<ScreenPosition> terminal_cursor_;  // terminal cell of the cursor, if known
  bool colours_set_ = false;
  std::string pending_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_POSIX_TERMINAL_H_
