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
// Whether the run is in the foreground of its terminal is asked before every write: a run sent
// to the background (or started there) draws nothing, so that drawing never stops it under
// `stty tostop` and never draws over another job; it is then as a run without one. (Its error
// on standard error, when that is the terminal, follows `tostop` as any job's output does.)
//
// What the program changes on the terminal (the cursor hidden during a write, the colours) is
// given back at the end, and also when any signal whose default action ends the process does
// so; the signal's action then follows. A signal that stops the process (Ctrl-Z, SIGTTOU,
// SIGTTIN) hands the terminal back too before the process stops, and on SIGCONT in the
// foreground the page is drawn anew whole, laid out at the size the terminal has then, since
// the shell wrote over it meanwhile: at once when the run is between two changes, else as soon
// as the change it is making (a write that blocks, say) is done. The size is read again after
// SIGWINCH. A signal ignored at the start stays ignored.
//
// A terminal that takes no escapes (TERM unset, empty or "dumb") gets no page: only an error's
// lines, as plain text, with UTF-8 kept where the locale says so. With NO_COLOR set to
// anything but empty the page is drawn without colours.
#ifndef ACTREP_HOST_POSIX_TERMINAL_H_
#define ACTREP_HOST_POSIX_TERMINAL_H_

#include <memory>
#include <string>

#include "host/screen.h"
#include "host/vt_page_writer.h"

namespace actrep {

// What a terminal asks the host about its descriptor; tests give their own answers.
struct TerminalQueries {
  // Whether the process's group is the terminal's foreground group.
  bool (*in_foreground)(int fd);
  // Whether standard error is this terminal.
  bool (*is_error_output)(int fd);
};
TerminalQueries host_terminal_queries();

// What a terminal takes, from TERM and NO_COLOR.
struct TerminalKind {
  bool page = true;     // escapes at all
  bool colours = true;  // colour sequences
  bool utf8 = false;    // UTF-8 shown as such, its locale's character set
};
TerminalKind terminal_kind(const char* term, const char* no_color);

class Terminal final : public HostScreen {
 public:
  // The controlling terminal, or nullptr when the process has none.
  static std::unique_ptr<Terminal> open_controlling();
  // A terminal on an open descriptor, which is only written.
  Terminal(int fd, bool owns_fd, TerminalKind kind = {},
           TerminalQueries queries = host_terminal_queries());
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  ScreenSize size() override;
  bool can_draw() override { return queries_.in_foreground(fd_); }
  bool draws_page() const override { return kind_.page; }
  void write_plain_lines(std::string_view lines) override;
  int plain_line_width() override;
  bool shows_error_output() const override { return queries_.is_error_output(fd_); }
  bool shows_utf8() const override { return kind_.utf8; }
  bool error_output_takes_utf8() const override;
  bool keeps_page() const override { return kind_.page; }
  void keep_page(const PageImage& page) override;
  void draw_page_anew() override;
  void put(ScreenPosition at, std::string_view chars) override;
  void new_line(ScreenPosition cursor, bool scrolled) override;
  void clear() override;
  void set_cursor(ScreenPosition cursor) override;
  void set_cursor_visible(bool visible) override;
  void flush() override;
  void finish(ScreenPosition cursor) override;

 private:
  // Begins an operation of a change, which lasts until the page is kept: from here a resume
  // leaves its redraw to the main line. What a stop or a resume did meanwhile is taken in.
  void begin();
  // The kept page drawn anew at the terminal's size now, and sent.
  void redraw();
  void read_size();

  int fd_;
  bool owns_fd_;
  TerminalKind kind_;
  TerminalQueries queries_;
  int stops_seen_ = 0;  // how many stops the colours were set after
  bool finished_ = false;
  ScreenSize size_ = {80, 25};
  VtPageWriter vt_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_POSIX_TERMINAL_H_
