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
// The page as last kept, its first row shown and its size, for the redraw when the process is
// resumed in the foreground (none before the first clear, when nothing of the page stands
// anywhere). From the first operation of a change until the page is kept again `g_busy` is
// set, and a resume leaves the redraw to the main line (`g_redraw_due`).
PageImage g_page;
volatile sig_atomic_t g_page_kept = 0;
volatile sig_atomic_t g_page_top = 0;
volatile sig_atomic_t g_colours = 1;
volatile sig_atomic_t g_utf8 = 0;  // the terminal shows UTF-8
volatile sig_atomic_t g_columns = 80;
volatile sig_atomic_t g_rows = 25;
volatile sig_atomic_t g_busy = 0;
volatile sig_atomic_t g_redraw_due = 0;
// A redraw that a resume made: the page row it put on the first row, and after how many stops.
volatile sig_atomic_t g_drawn = 0;
volatile sig_atomic_t g_drawn_top = 0;
volatile sig_atomic_t g_drawn_stops = 0;
char g_redraw[vt::kMostPageBytes];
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

// The terminal's size now, or `known` when it does not say.
ScreenSize size_now(int fd, ScreenSize known) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    return {ws.ws_col, ws.ws_row};
  }
  return known;
}

// Only async-signal-safe calls: write, ioctl, tcgetpgrp, getpgrp; the page is drawn into a
// buffer of its own, nothing allocated.
// Resumed in the foreground: the shell wrote over the page meanwhile, so it is drawn anew, at
// the size the terminal has now (it may have been resized while the run was stopped).
void draw_anew_on_continue(int, siginfo_t*, void*) {
  const int saved_errno = errno;
  const int fd = g_fd;
  if (fd >= 0 && g_page_kept && in_foreground_now(fd)) {
    if (g_busy) {
      g_redraw_due = 1;
    } else {
      const ScreenSize size = size_now(fd, {g_columns, g_rows});
      const int top = PageWindow::top_showing(g_page_top, g_page.cursor.row, size.rows);
      FixedBytes redraw(g_redraw, sizeof g_redraw);
      vt::draw_page(redraw, g_page, top, size, g_colours != 0, g_utf8 != 0);
      if (redraw.whole()) {
        const std::string_view bytes = redraw.bytes();
        [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
      }
      g_drawn_top = top;
      g_drawn_stops = g_stops;
      g_drawn = 1;
      g_resized = 1;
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

void install_handlers(int fd, bool colours, bool utf8) {
  g_restore = colours ? kRestore : kRestoreWithoutColours;
  g_restore_size = colours ? sizeof kRestore - 1 : sizeof kRestoreWithoutColours - 1;
  g_colours = colours;
  g_utf8 = utf8;
  g_page_kept = 0;
  g_drawn = 0;
  g_redraw_due = 0;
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
  g_page_kept = 0;
  g_busy = 0;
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
    : fd_(fd),
      owns_fd_(owns_fd),
      kind_(kind),
      queries_(queries),
      vt_(kind.colours, VtPageWriter::WholeScroll::index, kind.page && kind.utf8) {
  // A terminal without a page is given plain lines only, and nothing of it is ever changed.
  if (kind_.page) install_handlers(fd_, kind_.colours, kind_.utf8);
  read_size();
}

// The locale is the process's: a terminal on standard error is taken to follow it, as the
// controlling one is.
bool Terminal::error_output_takes_utf8() const {
  return ::isatty(STDERR_FILENO) == 0 || kind_.utf8;
}

Terminal::~Terminal() {
  if (!finished_ && kind_.page) {
    vt_.pending() += g_restore;
    flush();
    remove_handlers();
  }
  if (owns_fd_) ::close(fd_);
}

void Terminal::read_size() {
  g_resized = 0;
  size_ = size_now(fd_, size_);
  vt_.set_size(size_);
  g_columns = size_.columns;
  g_rows = size_.rows;
}

ScreenSize Terminal::size() {
  // Asked again each time (at a clear, for a message): the terminal may have been resized
  // before the run started, while it was stopped, or just now with its signal still on the way.
  read_size();
  return size_;
}

void Terminal::begin() {
  if (!kind_.page) return;
  g_busy = 1;
  if (g_resized) read_size();
  if (g_drawn) {
    g_drawn = 0;
    vt_.take_drawn_page(g_page, g_drawn_top);
    stops_seen_ = g_drawn_stops;
  }
  // Colours that a stop handed back are set again at the next write.
  if (stops_seen_ != g_stops) {
    stops_seen_ = g_stops;
    vt_.forget_colours();
  }
}

void Terminal::write_plain_lines(std::string_view lines) {
  if (can_draw()) write_all(fd_, lines);
}

// Read each time: a terminal that takes no page is told of no resize. (A terminal that says no
// size, a serial line say, gives 0.)
int Terminal::plain_line_width() { return size_now(fd_, {0, 0}).columns; }

void Terminal::keep_page(const PageImage& page) {
  if (!kind_.page || finished_) return;
  begin();
  if (vt_.placed()) {
    g_page = page;
    g_page_top = vt_.top();
    g_page_kept = 1;
  }
  // A resume that came during the change is drawn now.
  g_busy = 0;
  while (g_redraw_due) {
    g_redraw_due = 0;
    g_busy = 1;
    redraw();
    g_busy = 0;
  }
}

void Terminal::redraw() {
  begin();
  read_size();
  vt_.draw_page(g_page);
  flush();
}

void Terminal::draw_page_anew() {
  if (kind_.page && !finished_ && g_page_kept) redraw();
}

void Terminal::put(ScreenPosition at, std::string_view chars) {
  begin();
  vt_.put(at, chars);
}

void Terminal::new_line(ScreenPosition cursor, bool scrolled) {
  begin();
  vt_.new_line(cursor, scrolled);
}

void Terminal::clear() {
  begin();
  vt_.clear();
}

void Terminal::set_cursor(ScreenPosition cursor) {
  begin();
  vt_.set_cursor(cursor);
}

void Terminal::set_cursor_visible(bool visible) {
  begin();
  vt_.set_cursor_visible(visible);
}

void Terminal::flush() {
  // In the background nothing is written: under `stty tostop` the write would stop the run,
  // and without it the bytes would land on another job's screen.
  if (can_draw()) write_all(fd_, vt_.pending());
  vt_.pending().clear();
}

void Terminal::finish(ScreenPosition cursor) {
  if (finished_) return;
  if (!kind_.page) {
    finished_ = true;
    return;
  }
  begin();
  vt_.set_cursor(cursor);
  vt_.pending() += g_restore;
  flush();
  remove_handlers();
  finished_ = true;
}

}  // namespace actrep
