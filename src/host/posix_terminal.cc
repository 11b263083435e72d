#include "host/posix_terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "host/environment.h"
#include "host/posix_retry.h"

namespace actrep {
namespace {

// What gives the terminal back: default colours, the cursor shown. (A scroll region is set and
// reset again within one write, and resetting one would move the cursor home.)
constexpr char kRestore[] = "\x1b[0m\x1b[?25h";
// Without colours none were set: only the cursor is given back.
constexpr char kRestoreWithoutColours[] = "\x1b[?25h";

#ifdef NSIG
constexpr int kSignalSlots = NSIG;
#else
constexpr int kSignalSlots = 65;
#endif

// The state that a signal handler needs, set while a Terminal is in use. Only one terminal is
// in use per process.
volatile sig_atomic_t g_fd = -1;
const char* volatile g_restore = kRestore;
volatile sig_atomic_t g_restore_size = sizeof kRestore - 1;
// How many times the process was stopped, and whether the size may have changed since it was
// last read: the main line acts on them at its next write.
volatile sig_atomic_t g_stops = 0;
volatile sig_atomic_t g_resized = 0;
// The whole page as last kept, ready to be written at once when the process is resumed in the
// foreground (empty before the first clear, when nothing of the page stands anywhere). While
// the main line writes or renders it, `g_busy` is set and a resume leaves the redraw to it.
char g_redraw[8192];
volatile sig_atomic_t g_redraw_size = 0;
volatile sig_atomic_t g_busy = 0;
volatile sig_atomic_t g_redraw_due = 0;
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

// Whether another job has the terminal now: then what it shows is that job's, and is left be.
// (A descriptor that is not the controlling terminal has no foreground to ask.)
bool known_in_background(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group != -1 && group != ::getpgrp();
}

// Only async-signal-safe calls: write, tcgetpgrp, getpgrp, sigaction, raise.
void hand_back_on_signal(int signal, siginfo_t* info, void*) {
  const int saved_errno = errno;
  const int fd = g_fd;
  if (fd >= 0 && !known_in_background(fd)) {
    [[maybe_unused]] const ssize_t n = ::write(fd, g_restore, g_restore_size);
  }
  ::sigaction(signal, &g_previous[signal], nullptr);
  errno = saved_errno;
  // The signal is held until the handler returns; then the action put back (the default one,
  // as a rule) takes it.
  if (!processor_fault(signal, info)) ::raise(signal);
}

bool in_foreground_now(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// Only async-signal-safe calls: write, tcgetpgrp, getpgrp, sigaction, sigprocmask, raise.
// The terminal is given back (when the run still has it) and the process stops by the
// signal's default action; once resumed, the handler is ours again.
void hand_back_and_stop(int signal, siginfo_t*, void*) {
  const int saved_errno = errno;
  const int fd = g_fd;
  if (fd >= 0 && !known_in_background(fd)) {
    [[maybe_unused]] const ssize_t n = ::write(fd, g_restore, g_restore_size);
  }
  g_stops = g_stops + 1;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  ::sigaction(signal, &stop, &ours);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigset_t before;
  ::raise(signal);
  // Unblocked, the signal stops the process here; SIGCONT goes on from here, and its own
  // handler runs once this one returns.
  ::sigprocmask(SIG_UNBLOCK, &just_this, &before);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(signal, &ours, nullptr);
  errno = saved_errno;
}

// Resumed in the foreground: the shell wrote over the page meanwhile, so it is drawn anew.
void draw_anew_on_continue(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  const int fd = g_fd;
  if (fd >= 0 && g_redraw_size > 0 && in_foreground_now(fd)) {
    if (g_busy) {
      g_redraw_due = 1;
    } else {
      [[maybe_unused]] const ssize_t n = ::write(fd, g_redraw, g_redraw_size);
    }
  }
  errno = saved_errno;
}

void note_resize(int, siginfo_t*, void*) { g_resized = 1; }

using Handler = void (*)(int, siginfo_t*, void*);

bool is_ours(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 &&
         (action.sa_sigaction == hand_back_on_signal || action.sa_sigaction == hand_back_and_stop ||
          action.sa_sigaction == draw_anew_on_continue || action.sa_sigaction == note_resize);
}

// Calls `each` with every signal of job control and the handler it gets.
template <typename Each>
void for_each_job_signal(Each each) {
  each(SIGTSTP, &hand_back_and_stop);
  each(SIGTTOU, &hand_back_and_stop);
  each(SIGTTIN, &hand_back_and_stop);
  each(SIGCONT, &draw_anew_on_continue);
  each(SIGWINCH, &note_resize);
}

void install_handler(int signal, Handler handler, int flags) {
  if (signal <= 0 || signal >= kSignalSlots || g_caught[signal]) return;
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0) return;
  // A signal that was ignored when the program started stays ignored.
  if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) return;
  if (is_ours(current)) return;
  g_previous[signal] = current;
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | flags;
  // Every other signal waits meanwhile, so that a sequence goes out whole.
  sigfillset(&action.sa_mask);
  if (::sigaction(signal, &action, nullptr) == 0) g_caught[signal] = true;
}

void install_handlers(int fd, bool colours) {
  g_restore = colours ? kRestore : kRestoreWithoutColours;
  g_restore_size = colours ? sizeof kRestore - 1 : sizeof kRestoreWithoutColours - 1;
  g_redraw_size = 0;
  g_fd = fd;
  // Once: the handler hands the terminal back and the signal's own action follows.
  for_each_fatal_signal(
      [](int signal) { install_handler(signal, hand_back_on_signal, SA_RESETHAND); });
  // A read of the log that a stop or a resize interrupts simply goes on.
  for_each_job_signal(
      [](int signal, Handler handler) { install_handler(signal, handler, SA_RESTART); });
}

void remove_handler(int signal) {
  if (signal <= 0 || signal >= kSignalSlots || !g_caught[signal]) return;
  g_caught[signal] = false;
  // An action that someone else set meanwhile (an ignored SIGPIPE, say) is theirs to keep.
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) == 0 && is_ours(current)) {
    ::sigaction(signal, &g_previous[signal], nullptr);
  }
}

void remove_handlers() {
  for_each_job_signal([](int signal, Handler) { remove_handler(signal); });
  for_each_fatal_signal(remove_handler);
  g_fd = -1;
  g_redraw_size = 0;
}

bool host_in_foreground(int fd) { return in_foreground_now(fd); }
// The controlling terminal answers TIOCGSID on standard error only when standard error is it.
bool host_is_error_output(int) { return ::tcgetsid(STDERR_FILENO) != -1; }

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

TerminalQueries host_terminal_queries() { return {host_in_foreground, host_is_error_output}; }

TerminalKind terminal_kind(const char* term, const char* no_color) {
  const bool page = term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
  return {.page = page, .colours = page && (no_color == nullptr || *no_color == '\0')};
}

std::unique_ptr<Terminal> Terminal::open_controlling() {
  const int fd =
      retry_interrupted([] { return ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); });
  if (fd < 0) return nullptr;
  TerminalKind kind = terminal_kind(std::getenv("TERM"), std::getenv("NO_COLOR"));
  kind.utf8 = locale_shows_utf8();
  return std::make_unique<Terminal>(fd, true, kind);
}

Terminal::Terminal(int fd, bool owns_fd, TerminalKind kind, TerminalQueries queries)
    : fd_(fd), owns_fd_(owns_fd), kind_(kind), queries_(queries) {
  // A terminal without a page is given plain lines only, and nothing of it is ever changed.
  if (kind_.page) install_handlers(fd_, kind_.colours);
  read_size();
}

Terminal::~Terminal() {
  if (!finished_ && kind_.page) {
    pending_ += g_restore;
    flush();
    remove_handlers();
  }
  if (owns_fd_) ::close(fd_);
}

void Terminal::read_size() {
  g_resized = 0;
  winsize ws{};
  if (::ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size_ = {ws.ws_col, ws.ws_row};
  }
}

ScreenSize Terminal::size() {
  // Until the first clear the terminal may have been resized without a signal reaching the
  // run (before it started, or while it was stopped).
  if (g_resized || !placed_) read_size();
  return size_;
}

void Terminal::write_plain_lines(std::string_view lines) {
  if (can_draw()) write_all(fd_, lines);
}

void Terminal::keep_page(const PageImage& page) {
  if (!kind_.page || !placed_ || finished_) return;
  // Rendered off to the side, then made the redraw in one step: a resume meanwhile writes
  // nothing half made.
  std::string redraw;
  if (kind_.colours) redraw += "\x1b[0;37;40m";
  redraw += "\x1b[H\x1b[2J";
  const int columns = std::min(page.columns, size_.columns);
  for (int row = 0; row < static_cast<int>(page.characters.size()); ++row) {
    const int shown = window_.shown_row(row);
    if (shown < 0 || shown >= size_.rows) continue;
    std::string_view text(page.characters[row].data(), static_cast<std::size_t>(columns));
    const std::size_t end = text.find_last_not_of(' ');
    if (end == std::string_view::npos) continue;
    redraw += cursor_position({shown, 0});
    for (const char c : text.substr(0, end + 1)) {
      const auto byte = static_cast<unsigned char>(c);
      redraw += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
  }
  redraw += cursor_position({std::clamp(window_.shown_row(page.cursor.row), 0, size_.rows - 1),
                             std::min(page.cursor.column, size_.columns - 1)});
  redraw += "\x1b[?25h";
  if (redraw.size() > sizeof g_redraw) return;  // a page never comes near
  g_busy = 1;
  g_redraw_size = 0;
  std::memcpy(g_redraw, redraw.data(), redraw.size());
  g_redraw_size = static_cast<sig_atomic_t>(redraw.size());
  g_busy = 0;
  if (g_redraw_due) {
    g_redraw_due = 0;
    if (can_draw()) write_all(fd_, {g_redraw, static_cast<std::size_t>(g_redraw_size)});
  }
}

void Terminal::use_page_colours() {
  // Colours that a stop handed back are set again at the next write.
  if (stops_seen_ != g_stops) {
    stops_seen_ = g_stops;
    colours_set_ = false;
  }
  if (colours_set_ || !kind_.colours) return;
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
  int room = std::numeric_limits<int>::max();  // cells
  if (placed_) {
    const int row = window_.shown_row(at.row);
    if (row < 0 || row >= size_.rows || at.column >= size_.columns) return;  // not shown
    room = size_.columns - at.column;
    move_to(at);
  }
  use_page_colours();
  // A terminal that shows UTF-8 is given the console's UTF-8 sequences, each a cell; every
  // other byte it could act on is shown as '?'.
  const bool utf8 = shows_utf8();
  int cells = 0;
  for (const char c : chars) {
    const auto byte = static_cast<unsigned char>(c);
    const bool continuation = utf8 && (byte & 0xC0) == 0x80;
    if (!continuation && cells == room) break;
    pending_ += (byte >= 0x20 && byte < 0x7F) || (utf8 && byte >= 0x80) ? c : '?';
    if (!continuation) ++cells;
  }
  // After the last column the terminal's cursor stands in its wrap state: ask for a position.
  if (terminal_cursor_) terminal_cursor_->column += cells;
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
  // In the background nothing is written: under `stty tostop` the write would stop the run,
  // and without it the bytes would land on another job's screen.
  if (can_draw()) {
    g_busy = 1;
    write_all(fd_, pending_);
    // A resume meanwhile left its redraw to keep_page(), which follows every change.
    g_busy = 0;
  }
  pending_.clear();
}

void Terminal::finish(ScreenPosition cursor) {
  if (finished_) return;
  if (!kind_.page) {
    finished_ = true;
    return;
  }
  move_to(cursor);
  pending_ += g_restore;
  flush();
  remove_handlers();
  finished_ = true;
}

}  // namespace actrep
