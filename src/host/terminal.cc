#include "host/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace actrep {
namespace {

// What gives the terminal back: default colours, the cursor shown. (A scroll region is set and
// reset again within one write, and resetting one would move the cursor home.)
constexpr char kRestore[] = "\x1b[0m\x1b[?25h";

// The state that a signal handler needs, set while a Terminal is in use. Only one terminal is
// in use per process.
volatile sig_atomic_t g_fd = -1;
volatile sig_atomic_t g_raw_mode = 0;
termios g_saved_mode;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

void restore_on_signal(int signal) {
  const int saved_errno = errno;
  const int fd = g_fd;
  if (fd >= 0) {
    if (g_raw_mode) ::tcsetattr(fd, TCSANOW, &g_saved_mode);
    [[maybe_unused]] ssize_t n = ::write(fd, kRestore, sizeof kRestore - 1);
  }
  errno = saved_errno;
  // The handler was installed to run once: the signal, raised again, takes its default
  // action when the handler returns.
  ::raise(signal);
}

void install_handlers(int fd) {
  g_fd = fd;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    struct sigaction action {};
    action.sa_handler = restore_on_signal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignals[i], &action, &g_previous[i]);
    // A signal that was ignored when the program started stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
}

void remove_handlers() {
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }
  g_fd = -1;
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a display that fails shows less
    done += static_cast<std::size_t>(n);
  }
}

std::string cursor_position(ScreenPosition at) {
  return "\x1b[" + std::to_string(at.row + 1) + ";" + std::to_string(at.column + 1) + "H";
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open_controlling() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<Terminal>(fd, true);
}

Terminal::Terminal(int fd, bool owns_fd, int reply_ms) : fd_(fd), owns_fd_(owns_fd) {
  install_handlers(fd_);
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size_ = {ws.ws_col, ws.ws_row};
  }
  start_cursor_ = query_cursor(reply_ms);
  positions_known_ = start_cursor_.has_value();
  terminal_cursor_ = start_cursor_;
}

Terminal::~Terminal() {
  if (!finished_) finish(terminal_cursor_.value_or(ScreenPosition{0, 0}));
  if (owns_fd_) ::close(fd_);
}

std::optional<ScreenPosition> Terminal::query_cursor(int reply_ms) {
  // A program in the background may not change the terminal's mode (it would be stopped),
  // and the answer would go to whoever is in the foreground.
  if (const pid_t foreground = ::tcgetpgrp(fd_); foreground != -1 && foreground != ::getpgrp()) {
    return std::nullopt;
  }
  if (::tcgetattr(fd_, &g_saved_mode) != 0) return std::nullopt;
  termios raw = g_saved_mode;
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_raw_mode = 1;
  if (::tcsetattr(fd_, TCSANOW, &raw) != 0) {
    g_raw_mode = 0;
    return std::nullopt;
  }
  write_all(fd_, "\x1b[6n");
  // The answer is ESC [ row ; column R.
  std::string reply;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, reply_ms) <= 0) break;
    char c;
    if (::read(fd_, &c, 1) != 1) break;
    reply += c;
    if (c == 'R' || reply.size() > 32) break;
  }
  ::tcsetattr(fd_, TCSANOW, &g_saved_mode);
  g_raw_mode = 0;

  const std::size_t start = reply.rfind("\x1b[");
  int row = 0, column = 0;
  if (start == std::string::npos || reply.back() != 'R' ||
      std::sscanf(reply.c_str() + start, "\x1b[%d;%dR", &row, &column) != 2 || row < 1 ||
      column < 1) {
    return std::nullopt;
  }
  return ScreenPosition{row - 1, column - 1};
}

void Terminal::use_page_colours() {
  if (colours_set_) return;
  pending_ += "\x1b[0;37;40m";  // attribute 07h: light grey on black
  colours_set_ = true;
}

void Terminal::move_to(ScreenPosition at) {
  if (!positions_known_) return;
  if (terminal_cursor_ && terminal_cursor_->row == at.row &&
      terminal_cursor_->column == at.column) {
    return;
  }
  pending_ += cursor_position(at);
  terminal_cursor_ = at;
}

void Terminal::put(ScreenPosition at, std::string_view chars) {
  if (at.row >= size_.rows) return;  // a page row that the terminal does not have
  use_page_colours();
  move_to(at);
  for (char c : chars) {
    const auto byte = static_cast<unsigned char>(c);
    pending_ += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  // After the last column the terminal's cursor stands in its wrap state: ask for a position.
  if (terminal_cursor_) terminal_cursor_->column += static_cast<int>(chars.size());
  if (terminal_cursor_ && terminal_cursor_->column >= size_.columns) terminal_cursor_.reset();
}

void Terminal::new_line(ScreenPosition cursor, bool scrolled) {
  if (!positions_known_) {
    pending_ += "\r\n";
    return;
  }
  if (scrolled) {
    use_page_colours();
    const int bottom = std::min(24, size_.rows);
    // An index (ESC D) on the bottom line of the region scrolls the region alone.
    pending_ += "\x1b[1;" + std::to_string(bottom) + "r" + cursor_position({bottom - 1, 0}) +
                "\x1b"
                "D\x1b[r";
    terminal_cursor_.reset();  // resetting the region moves the cursor
  }
  move_to(cursor);
}

void Terminal::clear() {
  use_page_colours();
  positions_known_ = true;
  for (int row = 0; row < std::min(25, size_.rows); ++row) {
    pending_ += cursor_position({row, 0}) + "\x1b[2K";
  }
  pending_ += cursor_position({0, 0});
  terminal_cursor_ = ScreenPosition{0, 0};
}

void Terminal::set_cursor(ScreenPosition cursor) { move_to(cursor); }

void Terminal::set_cursor_visible(bool visible) { pending_ += visible ? "\x1b[?25h" : "\x1b[?25l"; }

void Terminal::flush() {
  write_all(fd_, pending_);
  pending_.clear();
}

void Terminal::finish(ScreenPosition cursor) {
  if (finished_) return;
  move_to(cursor);
  pending_ += kRestore;
  flush();
  remove_handlers();
  finished_ = true;
}

}  // namespace actrep
