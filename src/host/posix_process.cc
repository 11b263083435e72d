#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "host/process.h"
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cerrno>
#include <csignal>

#include "host/posix_retry.h"

namespace actrep {

bool prepare_process() {
  bool output_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == 1) output_closed = true;
    // open() takes the lowest free number, which is `fd` itself.
    const int opened = retry_interrupted([] { return ::open("/dev/null", O_RDWR | O_NOCTTY); });
    if (opened != fd && opened >= 0) ::close(opened);
  }
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // glibc gives each new thread that allocates a heap of its own, reserving 64 MiB of address
  // space for it that stays reserved to the end: under a limit on the address space the
  // scan's threads would take what the run needs. The threads allocate a few buffers a part,
  // so sharing the one heap costs them nothing to speak of, and what a thread frees is the
  // others' again.
  ::mallopt(M_ARENA_MAX, 1);
#endif
  return output_closed;
}

void write_error_output(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = retry_interrupted([&] { return ::write(2, text.data(), text.size()); });
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void show_start_failure(std::string_view line) {
  bool shown = false;
  const int terminal =
      retry_interrupted([] { return ::open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC); });
  if (terminal >= 0) {
    // A job in the background would be stopped for writing there under `stty tostop`.
    if (::tcgetpgrp(terminal) == ::getpgrp()) {
      std::string_view rest = line;
      while (!rest.empty()) {
        const ssize_t n =
            retry_interrupted([&] { return ::write(terminal, rest.data(), rest.size()); });
        if (n <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(n));
      }
      shown = rest.empty();
    }
    ::close(terminal);
  }
  // Standard error writes on that terminal only when it is the session's controlling one.
  if (!shown || ::tcgetsid(STDERR_FILENO) == -1) write_error_output(line);
}

}  // namespace actrep
