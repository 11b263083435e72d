/*
 * Runs Terminal against a pseudo-terminal and checks the exact bytes it sends. A reader thread on
 * the master side collects the output and can answer the cursor query, while the test drives the
 * slave side. The Terminal must be gone before output() closes the slave, which ends the reader
 * and makes the collected bytes complete.
 */
#include "host/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace actrep {
namespace {

// A pseudo-terminal with an emulator on its far side that records what the program sends
// and, if told to, answers the question for the cursor position.
class FakeTerminal {
 public:
  FakeTerminal(int columns, int rows, std::string answer) : answer_(std::move(answer)) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(::grantpt(master_), 0);
    EXPECT_EQ(::unlockpt(master_), 0);
    // With O_NOCTTY the slave does not become the controlling terminal, so tcgetpgrp fails on it
    // and query_cursor goes on to ask.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    ::ioctl(master_, TIOCSWINSZ, &ws);
    reader_ = std::thread([this] { serve(); });
  }
  ~FakeTerminal() {
    if (slave_ >= 0) ::close(slave_);
    reader_.join();
    ::close(master_);
  }
  int slave() const { return slave_; }
  // Everything the program sent, once its side is closed.
  std::string output() {
    ::close(slave_);
    slave_ = -1;
    reader_.join();
    // The destructor joins once more, and joining a thread that was already joined throws; an
    // empty thread takes its place.
    reader_ = std::thread([] {});
    return output_;
  }

 private:
  void serve() {
    char buffer[256];
    for (;;) {
      pollfd p{master_, POLLIN, 0};
      // Two seconds without output end the reader too, so a join cannot hang on a silent slave.
      if (::poll(&p, 1, 2000) <= 0) return;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) return;  // the program's side is closed
      std::lock_guard<std::mutex> lock(mutex_);
      output_.append(buffer, n);
      // The search covers all output so far, as the query may arrive split over two reads;
      // clearing the answer sends it only once.
      if (!answer_.empty() && output_.find("\x1b[6n") != std::string::npos) {
        [[maybe_unused]] ssize_t w = ::write(master_, answer_.data(), answer_.size());
        answer_.clear();
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string answer_;
  std::string output_;
  std::mutex mutex_;
  std::thread reader_;
};

TEST(Terminal, LearnsSizeAndCursorAndMirrorsThePage) {
  FakeTerminal tty(100, 30, "\x1b[12;7R");
  termios before{};
  ASSERT_EQ(::tcgetattr(tty.slave(), &before), 0);
  std::string sent;
  {
    Terminal terminal(tty.slave(), false, 2000);
    EXPECT_EQ(terminal.size().columns, 100);
    EXPECT_EQ(terminal.size().rows, 30);
    ASSERT_TRUE(terminal.start_cursor().has_value());
    EXPECT_EQ(terminal.start_cursor()->row, 11);
    EXPECT_EQ(terminal.start_cursor()->column, 6);
    termios after{};
    ASSERT_EQ(::tcgetattr(tty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);  // the input mode is given back

    terminal.set_cursor_visible(false);
    terminal.put({3, 4}, "ab\x01");
    terminal.new_line({23, 0}, true);
    terminal.set_cursor_visible(true);
    terminal.clear();
    // The clear left the cursor at {0, 0}, so finish adds no move and the restore sequence comes
    // last.
    terminal.finish({0, 0});
  }
  sent = tty.output();
  // The literal is split before D because a hex escape would take D as a further digit.
  const std::string expected_tail =
      "\x1b[?25l\x1b[0;37;40m\x1b[4;5Hab?"  // cells at row 3, column 4
      "\x1b[1;24r\x1b[24;1H\x1b"
      "D\x1b[r\x1b[24;1H"  // scroll lines 1 to 24, then the cursor
      "\x1b[?25h"
      "\x1b[1;1H\x1b[2K";  // the clear begins
  EXPECT_NE(sent.find(expected_tail), std::string::npos) << sent;
  EXPECT_NE(sent.find("\x1b[25;1H\x1b[2K\x1b[1;1H"), std::string::npos) << "25 rows cleared";
  EXPECT_EQ(sent.find("\x1b[26;1H"), std::string::npos) << "row 26 touched";
  // Ten bytes: four reset the colours, six show the cursor.
  EXPECT_EQ(sent.substr(sent.size() - 10), "\x1b[0m\x1b[?25h");
}

TEST(Terminal, WithoutAnAnswerOutputFollowsTheTerminalsCursor) {
  FakeTerminal tty(80, 25, "");
  std::string sent;
  {
    Terminal terminal(tty.slave(), false, 50);
    EXPECT_FALSE(terminal.start_cursor().has_value());
    terminal.new_line({1, 0}, false);
    terminal.put({1, 0}, "Error 53  at pgm-ctr: 167 ");
    terminal.set_cursor({1, 26});
    terminal.finish({1, 26});
  }
  sent = tty.output();
  EXPECT_NE(sent.find("\r\n\x1b[0;37;40mError 53  at pgm-ctr: 167 \x1b[0m\x1b[?25h"),
            std::string::npos)
      << sent;
  // The text holds no capital H, so one could only come from a cursor position.
  EXPECT_EQ(sent.find("H"), std::string::npos) << "a position was sent: " << sent;
}

}  // namespace
}  // namespace actrep
