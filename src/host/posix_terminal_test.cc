#include "host/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace actrep {
namespace {

constexpr char kPageColours[] = "\x1b[0;37;40m";
constexpr char kHandBack[] = "\x1b[0m\x1b[?25h";

// A pseudo-terminal of a chosen size whose far side collects what the program sends. Output
// is not post-processed, so that the bytes read are the bytes sent.
class Pty {
 public:
  Pty(int columns, int rows) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
    termios mode{};
    ::tcgetattr(slave_, &mode);
    mode.c_oflag &= ~OPOST;
    ::tcsetattr(slave_, TCSANOW, &mode);
  }
  ~Pty() {
    ::close(slave_);
    ::close(master_);
  }
  int slave() const { return slave_; }
  // Types `keys` on the terminal's keyboard.
  void type(const std::string& keys) {
    EXPECT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Everything sent since the last call. A mark written after it, on the same side, comes
  // through after it: what was sent before it has all arrived once the mark has. (The echo of
  // typed keys is the kernel's, and may come through after the mark, so the mark is looked
  // for anywhere; such an echo is kept.)
  std::string sent() {
    static constexpr std::string_view kMark = "\x7f<sent>\x7f";
    EXPECT_EQ(::write(slave_, kMark.data(), kMark.size()), static_cast<ssize_t>(kMark.size()));
    std::string bytes;
    char buffer[4096];
    pollfd p{master_, POLLIN, 0};
    while (bytes.find(kMark) == std::string::npos && ::poll(&p, 1, 5000) > 0) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t mark = bytes.find(kMark);
    EXPECT_NE(mark, std::string::npos) << "the terminal's bytes did not come through";
    if (mark != std::string::npos) bytes.erase(mark, kMark.size());
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// The host's answers for a terminal that is the run's own: in the foreground, and standard
// error.
constexpr TerminalQueries kOwn = {[](int) { return true; }, [](int) { return true; }};

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Terminal, MirrorsThePageInTheTopLeftCornerAfterAClear) {
  Pty tty(100, 30);
  termios before{};
  ASSERT_EQ(::tcgetattr(tty.slave(), &before), 0);
  {
    Terminal terminal(tty.slave(), false, {}, kOwn);
    EXPECT_EQ(terminal.size().columns, 100);
    EXPECT_EQ(terminal.size().rows, 30);
    terminal.clear();
    terminal.set_cursor_visible(false);
    terminal.put({3, 4}, "ab\x01");
    terminal.new_line({23, 0}, true);
    terminal.set_cursor_visible(true);
    terminal.finish({23, 0});
  }
  const std::string sent = tty.sent();
  EXPECT_EQ(sent, std::string(kPageColours) +
                      "\x1b[H\x1b[2J"          // the whole terminal blank
                      "\x1b[?25l\x1b[4;5Hab?"  // cells at row 3, column 4
                      "\x1b[1;24r\x1b[24;1H\x1b"
                      "D\x1b[r"      // lines 1 to 24 scroll, line 25 and below stay
                      "\x1b[24;1H"   // then the cursor
                      "\x1b[?25h" +  // shown again
                      kHandBack)
      << sent;
  termios after{};
  ASSERT_EQ(::tcgetattr(tty.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(Terminal, BeforeTheFirstClearOutputFollowsTheTerminalsCursor) {
  Pty tty(80, 25);
  {
    Terminal terminal(tty.slave(), false, {}, kOwn);
    terminal.new_line({1, 0}, false);
    terminal.put({1, 0}, "Error 53  at pgm-ctr: 167 ");
    terminal.set_cursor({1, 26});
    terminal.new_line({23, 0}, true);  // a scroll of the page's window is a line end too
    terminal.finish({23, 0});
  }
  const std::string sent = tty.sent();
  EXPECT_EQ(sent, "\r\n" + std::string(kPageColours) + "Error 53  at pgm-ctr: 167 \r\n" + kHandBack)
      << sent;
}

TEST(Terminal, ShortOrNarrowTerminalShowsWhatItHasAndFollowsTheCursor) {
  Pty tty(30, 5);
  {
    Terminal terminal(tty.slave(), false, {}, kOwn);
    terminal.clear();
    terminal.flush();
    tty.sent();
    terminal.put({2, 25}, "abcdefghij");  // columns 30 and on are not drawn
    terminal.new_line({3, 0}, false);
    terminal.new_line({4, 0}, false);
    terminal.flush();
    EXPECT_EQ(tty.sent(), "\x1b[3;26Habcde\x1b[4;1H\x1b[5;1H");
    // The page's cursor goes below the terminal's last row: the whole terminal scrolls, and
    // page row 5 is shown on the last row.
    terminal.new_line({5, 0}, false);
    terminal.put({5, 0}, "Error");
    terminal.flush();
    EXPECT_EQ(tty.sent(),
              "\x1b[5;1H\x1b"
              "DError");
    // The page's window scrolls while the terminal shows its rows 1 to 5: no region needed.
    for (int row = 6; row <= 23; ++row) terminal.new_line({row, 0}, false);
    terminal.flush();
    tty.sent();
    terminal.new_line({23, 0}, true);
    terminal.put({0, 0}, "gone");  // page row 0 is above the terminal's first row now
    terminal.put({19, 0}, "top");
    terminal.finish({23, 0});
  }
  EXPECT_EQ(tty.sent(),
            "\x1b[5;1H\x1b"
            "D\x1b[1;1Htop\x1b[5;1H" +
                std::string(kHandBack));
}

TEST(Terminal, NothingIsReadFromTheTerminal) {
  Pty tty(80, 25);
  tty.type("echo hi\n");
  {
    Terminal terminal(tty.slave(), false, {}, kOwn);
    terminal.clear();
    terminal.put({2, 0}, "Reading through ACTIVITY.001 - Please wait");
    terminal.finish({4, 0});
  }
  EXPECT_FALSE(contains(tty.sent(), "\x1b[6n")) << "the cursor position was asked";
  // The line typed ahead is still there for the next program.
  char line[16] = {};
  EXPECT_EQ(::read(tty.slave(), line, sizeof line), 8);
  EXPECT_STREQ(line, "echo hi\n");
}

// In a child process: `before`, a terminal on `fd` with the page's colours set and its cursor
// hidden, then `end` (a signal, a fault); the child goes on to _exit(3). Returns the wait
// status of the child.
template <typename End>
int child_status(
    int fd, End end, void (*before)() = [] {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    before();
    Terminal terminal(fd, false, {}, kOwn);
    terminal.clear();
    terminal.set_cursor_visible(false);
    terminal.flush();
    end(terminal);
    ::_exit(3);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

volatile sig_atomic_t g_arrived = 0;

// Whether `signal` reaches a handler here at all: an emulator (qemu-user) keeps the last
// real-time signal for itself and drops it.
bool deliverable(int signal) {
  g_arrived = 0;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = [](int) { g_arrived = 1; };
  ::sigaction(signal, &action, &previous);
  ::raise(signal);
  ::sigaction(signal, &previous, nullptr);
  return g_arrived != 0;
}

TEST(Terminal, EverySignalThatEndsTheProcessHandsTheTerminalBackFirst) {
  const int signals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM, SIGUSR1,  SIGUSR2, SIGALRM,
                         SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGSYS,   SIGABRT, SIGSEGV,
                         SIGBUS,  SIGFPE,    SIGILL,  SIGTRAP, SIGRTMIN, SIGRTMAX};
  for (const int signal : signals) {
    if ((signal == SIGRTMIN || signal == SIGRTMAX) && !deliverable(signal)) {
      std::cout << "signal " << signal << " is never delivered here: not checked\n";
      continue;
    }
    Pty tty(80, 25);
    struct sigaction before {};
    ::sigaction(signal, nullptr, &before);
    const int status = child_status(tty.slave(), [signal](Terminal&) { ::raise(signal); });
    const std::string sent = tty.sent();
    EXPECT_TRUE(sent.ends_with(std::string("\x1b[?25l") + kHandBack)) << signal << ": " << sent;
    if (before.sa_handler == SIG_DFL) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << ", " << status;
    } else {  // the handler that was there before (a sanitizer's) has it next
      EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << signal;
    }
  }
}

TEST(Terminal, AFaultOfTheProcessorHandsTheTerminalBackFirst) {
  Pty tty(80, 25);
  const int status = child_status(tty.slave(), [](Terminal&) {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  });
  EXPECT_TRUE(tty.sent().ends_with(kHandBack));
  EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Terminal, SignalsIgnoredOrSetByOthersKeepTheirAction) {
  struct Case {
    const char* name;
    void (*before)();
    void (*end)(Terminal&);
    int signal;  // that ends the child, or 0 when it goes on to its exit
    int hand_backs;
  };
  const Case cases[] = {
      {"ignored at the start", [] { ::signal(SIGUSR2, SIG_IGN); },
       [](Terminal&) { ::raise(SIGUSR2); }, 0, 0},
      {"ignored while the terminal is open, then finished", [] {},
       [](Terminal& terminal) {
         ::signal(SIGPIPE, SIG_IGN);
         terminal.finish({0, 0});
         ::raise(SIGPIPE);
       },
       0, 1},
      {"after the terminal is finished, the default action alone", [] {},
       [](Terminal& terminal) {
         terminal.finish({0, 0});
         ::raise(SIGUSR1);
       },
       SIGUSR1, 1},
  };
  for (const Case& c : cases) {
    Pty tty(80, 25);
    const int status = child_status(tty.slave(), c.end, c.before);
    if (c.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << c.name << ", " << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << c.name;
    }
    const std::string sent = tty.sent();
    int hand_backs = 0;
    for (std::size_t at = sent.find(kHandBack); at != std::string::npos;
         at = sent.find(kHandBack, at + 1)) {
      ++hand_backs;
    }
    EXPECT_EQ(hand_backs, c.hand_backs) << c.name << ": " << sent;
  }
}

// The host's answer to "is the run in its terminal's foreground?", as a test sets it.
bool g_foreground = true;
constexpr TerminalQueries kFakedForeground = {[](int) { return g_foreground; },
                                              [](int) { return true; }};

// Whether the run has its terminal is asked at every write: in the background nothing at all
// is sent (under `stty tostop` a write would stop the run), not even at the end.
TEST(Terminal, WritesNothingWhileTheRunIsInTheBackground) {
  for (const bool foreground : {true, false}) {
    Pty tty(80, 25);
    g_foreground = foreground;
    {
      Terminal terminal(tty.slave(), false, {}, kFakedForeground);
      EXPECT_EQ(terminal.can_draw(), foreground);
      terminal.clear();
      terminal.put({2, 0}, "Reading");
      terminal.flush();
      terminal.finish({4, 0});
    }
    const std::string sent = tty.sent();
    if (foreground) {
      EXPECT_TRUE(contains(sent, "\x1b[H\x1b[2J") && contains(sent, "Reading")) << sent;
    } else {
      EXPECT_EQ(sent, "");
    }
    // Sent to the background after the page was drawn: the next write goes nowhere, and the
    // write after it, back in the foreground, goes out.
    g_foreground = true;
  }
  Pty tty(80, 25);
  Terminal terminal(tty.slave(), false, {}, kFakedForeground);
  terminal.clear();
  terminal.flush();
  tty.sent();
  g_foreground = false;
  terminal.put({1, 0}, "lost");
  terminal.flush();
  EXPECT_EQ(tty.sent(), "");
  g_foreground = true;
  terminal.put({2, 0}, "shown");
  terminal.flush();
  const std::string sent = tty.sent();
  EXPECT_TRUE(contains(sent, "shown") && !contains(sent, "lost")) << sent;
}

// No page and no escape on a terminal that takes none; no colours under NO_COLOR.
TEST(Terminal, KindFollowsTermAndNoColor) {
  const struct {
    const char* term;
    const char* no_color;
    bool page;
    bool colours;
  } cases[] = {
      {"xterm", nullptr, true, true},  {"xterm", "", true, true},
      {"xterm", "1", true, false},     {nullptr, nullptr, false, false},
      {"", nullptr, false, false},     {"dumb", nullptr, false, false},
      {"dumber", nullptr, true, true},
  };
  for (const auto& c : cases) {
    const TerminalKind kind = terminal_kind(c.term, c.no_color);
    EXPECT_EQ(kind.page, c.page) << (c.term ? c.term : "unset");
    EXPECT_EQ(kind.colours, c.colours) << (c.term ? c.term : "unset");
  }
  Pty tty(80, 25);
  {
    Terminal terminal(tty.slave(), false, {.page = true, .colours = false}, kOwn);
    terminal.clear();
    terminal.put({0, 0}, "page");
    terminal.flush();
  }
  EXPECT_EQ(tty.sent(), "\x1b[H\x1b[2Jpage\x1b[?25h");
  {
    Terminal terminal(tty.slave(), false, {.page = false, .colours = false}, kOwn);
    EXPECT_FALSE(terminal.draws_page());
    terminal.write_plain_lines("Error 53  at pgm-ctr: 167 \n");
    terminal.finish({0, 0});
  }
  EXPECT_EQ(tty.sent(), "Error 53  at pgm-ctr: 167 \n");
}

// What the shell does with a job that stopped: continues it in the foreground, or takes the
// terminal back first and continues it in the background (`bg`).
enum class Resume { foreground, background };

// Runs `job` on a Terminal of `tty` as the foreground job of a shell of its own, which resumes
// it as `resume` says each time it stops; true when the job ended by its own exit.
bool run_as_job(Pty& tty, void (*job)(Terminal&), Resume resume, TerminalKind kind = {}) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A shell of its own: a session on the pseudo-terminal, the run a job in its foreground.
    // (The stop of a group with no such parent would be dropped.)
    ::setsid();
    if (::ioctl(tty.slave(), TIOCSCTTY, 0) != 0) ::_exit(10);
    const pid_t run = ::fork();
    if (run == 0) {
      ::setpgid(0, 0);
      while (::tcgetpgrp(tty.slave()) != ::getpgrp()) ::usleep(1000);
      {
        Terminal terminal(tty.slave(), false, kind);
        job(terminal);
      }
      ::_exit(3);
    }
    ::setpgid(run, run);
    ::signal(SIGTTOU, SIG_IGN);
    ::tcsetpgrp(tty.slave(), run);
    int status = 0;
    while (::waitpid(run, &status, WUNTRACED) == run && WIFSTOPPED(status)) {
      if (resume == Resume::background) ::tcsetpgrp(tty.slave(), ::getpgrp());
      ::kill(run, SIGCONT);
    }
    ::_exit(WIFEXITED(status) && WEXITSTATUS(status) == 3 ? 0 : 13);
  }
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The page of a job: "Reading" on row 2, the cursor on row 4.
PageImage reading_page() {
  PageImage page{};
  for (auto& row : page.characters) row.fill({' '});
  for (int column = 0; column < 7; ++column) page.characters[2][column] = {"Reading"[column]};
  page.columns = 80;
  page.cursor = {4, 0};
  return page;
}

// The page of a job on a terminal that shows UTF-8: "José" on row 2, the cursor on row 4.
PageImage jose_page() {
  PageImage page = reading_page();
  for (auto& cell : page.characters[2]) cell = {' '};
  page.characters[2][0] = {'J'};
  page.characters[2][1] = {'o'};
  page.characters[2][2] = {'s'};
  page.characters[2][3] = {'\xc3', '\xa9'};
  return page;
}

void draw_jose(Terminal& terminal) {
  terminal.clear();
  terminal.put({2, 0}, "Jos\xc3\xa9");
  terminal.flush();
  terminal.keep_page(jose_page());
}

void draw_reading(Terminal& terminal) {
  terminal.clear();
  terminal.put({2, 0}, "Reading");
  terminal.flush();
  terminal.keep_page(reading_page());
}

const std::string kDrawnAnew =
    std::string(kPageColours) + "\x1b[H\x1b[2J\x1b[3;1HReading\x1b[5;1H\x1b[?25h";

// Ctrl-Z (SIGTSTP) hands the terminal back before the run stops, every time; SIGCONT in the
// foreground draws the page anew whole, from the image kept after the last change.
TEST(Terminal, EachStopHandsTheTerminalBackAndEachResumeDrawsThePageAnew) {
  Pty tty(80, 25);
  ASSERT_TRUE(run_as_job(
      tty,
      [](Terminal& terminal) {
        draw_reading(terminal);
        ::raise(SIGTSTP);
        ::raise(SIGTSTP);  // a second Ctrl-Z, once resumed
        terminal.finish({4, 0});
      },
      Resume::foreground));
  const std::string sent = tty.sent();
  // Drawn; handed back and drawn anew at each stop and resume; handed back at the end.
  const std::size_t stop = sent.find(kHandBack);
  ASSERT_NE(stop, std::string::npos) << sent;
  EXPECT_TRUE(contains(sent.substr(0, stop), "Reading")) << sent;
  const std::string cycle = kHandBack + kDrawnAnew;
  EXPECT_EQ(sent.substr(stop), cycle + cycle + kHandBack) << sent;
}

// On a terminal that shows UTF-8 the page drawn anew keeps its characters whole, whether the
// resume comes between two changes (the handler draws it) or during one (drawn once it is done).
TEST(Terminal, APageDrawnAnewShowsItsUTF8Characters) {
  void (*const jobs[])(Terminal&) = {
      [](Terminal& terminal) {
        draw_jose(terminal);
        ::raise(SIGTSTP);
        terminal.finish({4, 0});
      },
      [](Terminal& terminal) {
        draw_jose(terminal);
        terminal.put({3, 0}, "more");
        ::raise(SIGSTOP);
        terminal.flush();
        terminal.keep_page(jose_page());
        terminal.finish({4, 0});
      },
  };
  const std::string drawn_anew =
      std::string(kPageColours) + "\x1b[H\x1b[2J\x1b[3;1HJos\xc3\xa9\x1b[5;1H\x1b[?25h" + kHandBack;
  for (const auto job : jobs) {
    Pty tty(80, 25);
    ASSERT_TRUE(run_as_job(tty, job, Resume::foreground, {.utf8 = true}));
    const std::string sent = tty.sent();
    EXPECT_TRUE(sent.ends_with(drawn_anew)) << sent;
  }
}

// Sent to the background (`bg`), the resumed run leaves the terminal to the shell: nothing is
// drawn over what the shell shows, not even at the end.
TEST(Terminal, AResumeInTheBackgroundDrawsNothing) {
  Pty tty(80, 25);
  ASSERT_TRUE(run_as_job(
      tty,
      [](Terminal& terminal) {
        draw_reading(terminal);
        ::raise(SIGTSTP);
        terminal.put({3, 0}, "more");
        terminal.flush();
        terminal.keep_page(reading_page());
        terminal.finish({4, 0});
      },
      Resume::background));
  const std::string sent = tty.sent();
  const std::size_t stop = sent.find(kHandBack);
  ASSERT_NE(stop, std::string::npos) << sent;
  EXPECT_EQ(sent.substr(stop), kHandBack) << sent;
}

// A resume that comes while a change is being made (a write that blocks) is drawn as soon as
// the change is done.
TEST(Terminal, AResumeDuringAChangeIsDrawnOnceTheChangeIsDone) {
  Pty tty(80, 25);
  ASSERT_TRUE(run_as_job(
      tty,
      [](Terminal& terminal) {
        draw_reading(terminal);
        terminal.put({3, 0}, "more");
        ::raise(SIGSTOP);  // no handler: the stop hands nothing back, the resume comes mid-change
        terminal.flush();
        terminal.keep_page(reading_page());
        terminal.finish({4, 0});
      },
      Resume::foreground));
  const std::string sent = tty.sent();
  EXPECT_TRUE(sent.ends_with("\x1b[4;1Hmore" + kDrawnAnew + kHandBack)) << sent;
}

// Stopped while a message is written before the first clear, the run sets its colours again on
// resume, and sends no clear: the page was never drawn.
TEST(Terminal, AStopBeforeTheFirstClearSetsTheColoursAgainAndClearsNothing) {
  Pty tty(80, 25);
  ASSERT_TRUE(run_as_job(
      tty,
      [](Terminal& terminal) {
        terminal.new_line({1, 0}, false);
        terminal.put({1, 0}, "Error 53 ");
        terminal.flush();
        terminal.keep_page(reading_page());
        ::raise(SIGTSTP);
        terminal.put({1, 9}, " at pgm-ctr: 167 ");
        terminal.flush();
        terminal.keep_page(reading_page());
        terminal.finish({2, 0});
      },
      Resume::foreground));
  const std::string sent = tty.sent();
  EXPECT_EQ(sent, "\r\n" + std::string(kPageColours) + "Error 53 " + kHandBack + kPageColours +
                      " at pgm-ctr: 167 " + kHandBack)
      << sent;
}

}  // namespace
}  // namespace actrep
