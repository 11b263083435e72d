#include "host/posix_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string_view>

#include "host/posix_retry.h"

namespace actrep {
namespace {

// What gives the terminal back: default colours, the cursor shown. (A scroll region is set and
// reset again within one write, and resetting one would move the cursor home.)
constexpr char kRestore[] = "\x1b[0m\x1b[?25h";

#ifdef NSIG
constexpr int kSignalSlots = NSIG;
#else
constexpr int kSignalSlots = 65;
#endif

// The state that a signal handler needs, set while a Terminal is in use. Only one terminal is
// in use per process.
volatile sig_atomic_t g_fd = -1;
// The action that each caught signal had before, by signal number; written before the handler
// is installed, read by the handler.
struct sigaction g_previous[kSignalSlots];
bool g_caught[kSignalSlots];  // read and written by the main line only

// Calls `each` with every signal that can be caught and whose default action ends the process.
// SIGXFSZ is left as it is: a write beyond the file-size limit is for the file layer to take
// as a failed write.
template <typename Each>
void for_each_fatal_signal(Each each) {
  constexpr int kFixed[] = {
      SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
      SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#ifdef SIGPOLL
      SIGPOLL,
#endif
#ifdef SIGSTKFLT
      SIGSTKFLT,
#endif
#ifdef SIGPWR
      SIGPWR,
#endif
#ifdef SIGEMT
      SIGEMT,
#endif
#ifdef SIGLOST
      SIGLOST,
#endif
  };
  for (const int signal : kFixed) each(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) each(signal);
#endif
}

// A fault of the processor itself recurs when its handler returns, and then meets the action
// put back: the first handler a sanitizer installed sees the real fault that way.
bool processor_fault(int signal, const siginfo_t* info) {
  return (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) &&
         info != nullptr && info->si_code > 0;
}

// Only async-signal-safe calls: write, sigaction, raise.
void hand_back_on_signal(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const int fd = g_fd;
  if (fd >= 0) {
    [[maybe_unused]] const ssize_t n = ::write(fd, kRestore, sizeof kRestore - 1);
  }
  ::sigaction(signal, &g_previous[signal], nullptr);
  errno = saved_errno;
  // The signal is held until the handler returns; then the action put back (the default one,
  // as a rule) takes it.
  if (!processor_fault(signal, info)) ::raise(signal);
}

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == hand_back_on_signal;
}

void install_handlers(int fd) {
  g_fd = fd;
  for_each_fatal_signal([](int signal) {
    if (signal <= 0 || signal >= kSignalSlots || g_caught[signal]) return;
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return;
    // A signal that was ignored when the program started stays ignored.
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) return;
    if (is_ours(current)) return;
    g_previous[signal] = current;
    struct sigaction action {};
    action.sa_sigaction = hand_back_on_signal;
    // Once: the handler hands the terminal back and the signal's own action follows. Every
    // other signal waits meanwhile, so that the sequence goes out whole.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigfillset(&action.sa_mask);
    if (::sigaction(signal, &action, nullptr) == 0) g_caught[signal] = true;
  });
}

void remove_handlers() {
  for_each_fatal_signal([](int signal) {
    if (signal <= 0 || signal >= kSignalSlots || !g_caught[signal]) return;
    g_caught[signal] = false;
    // An action that someone else set meanwhile (an ignored SIGPIPE, say) is theirs to keep.
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && is_ours(current)) {
      ::sigaction(signal, &g_previous[signal], nullptr);
    }
  });
  g_fd = -1;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = retry_interrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
    if (n <= 0) return;  // a display that fails shows less
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string cursor_position(ScreenPosition at) {
  return "\x1b[" + std::to_string(at.row + 1) + ";" + std::to_string(at.column + 1) + "H";
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open_controlling() {
  const int fd =
      retry_interrupted([] { return ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return nullptr;
  // In the background the first write would stop the process (under `stty tostop`) or mix
  // with the foreground program's screen: such a run has no terminal.
  if (::tcgetpgrp(fd) != ::getpgrp()) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<Terminal>(fd, true);
}

Terminal::Terminal(int fd, bool owns_fd) : fd_(fd), owns_fd_(owns_fd) {
  install_handlers(fd_);
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size_ = {ws.ws_col, ws.ws_row};
  }
}

Terminal::~Terminal() {
  if (!finished_) {
    pending_ += kRestore;
    flush();
    remove_handlers();
  }
  if (owns_fd_) ::close(fd_);
}

void Terminal::use_page_colours() {
  if (colours_set_) return;
  pending_ += "\x1b[0;37;40m";  // attribute 07h: light grey on black
  colours_set_ = true;
}

void Terminal::move_to(ScreenPosition page_position) {
  if (!placed_) return;
  const ScreenPosition at{window_.shown_row(page_position.row),
                          std::min(page_position.column, size_.columns - 1)};
  if (terminal_cursor_ && terminal_cursor_->row == at.row &&
      terminal_cursor_->column == at.column) {
    return;
  }
  pending_ += cursor_position(at);
  terminal_cursor_ = at;
}

void Terminal::put(ScreenPosition at, std::string_view chars) {
  if (placed_) {
    const int row = window_.shown_row(at.row);
    if (row < 0 || row >= size_.rows || at.column >= size_.columns) return;  // not shown
    chars = chars.substr(0, static_cast<std::size_t>(size_.columns - at.column));
    move_to(at);
  }
  use_page_colours();
  for (char c : chars) {
    const auto byte = static_cast<unsigned char>(c);
    pending_ += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  // After the last column the terminal's cursor stands in its wrap state: ask for a position.
  if (terminal_cursor_) terminal_cursor_->column += static_cast<int>(chars.size());
  if (terminal_cursor_ && terminal_cursor_->column >= size_.columns) terminal_cursor_.reset();
}

// Scrolls the terminal's rows 0 to `rows` - 1 up one row; the row that comes in is blank.
void Terminal::scroll_up(int rows) {
  use_page_colours();
  const bool region = rows < size_.rows;
  if (region) pending_ += "\x1b[1;" + std::to_string(rows) + "r";
  // An index (ESC D) on the bottom line of the region scrolls the region alone.
  pending_ += cursor_position({rows - 1, 0}) +
              "\x1b"
              "D";
  if (region) {
    pending_ += "\x1b[r";
    terminal_cursor_.reset();  // resetting the region moves the cursor
  } else {
    terminal_cursor_ = ScreenPosition{rows - 1, 0};
  }
}

void Terminal::new_line(ScreenPosition cursor, bool scrolled) {
  if (!placed_) {
    pending_ += "\r\n";
    return;
  }
  if (const int rows = window_.rows_to_scroll(cursor, scrolled, size_.rows)) scroll_up(rows);
  move_to(cursor);
}

void Terminal::clear() {
  use_page_colours();
  pending_ += "\x1b[H\x1b[2J";
  placed_ = true;
  window_.reset();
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
