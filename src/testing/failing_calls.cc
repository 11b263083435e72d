// libactrep_failing_calls: preloaded into a run of actrep (LD_PRELOAD) by the tests of real
// failures, it makes the host calls fail that the kernel will not fail on demand:
// - ACTREP_FAILING_READ=N: the read() numbered N (from 1) fails with EIO, as a bad stretch of
//   a disk does;
// - ACTREP_FAILING_LOCK=ENOLCK or EINVAL: every lock of fcntl's and flock's on a file under
//   the folder ACTREP_FAILING_LOCK_UNDER fails so, as on a file system that keeps no locks;
// - ACTREP_FAILING_FCHOWN=EPERM or EIO: every fchown() fails so, as on a network file system
//   that maps root to another account.
// Every other call is the C library's own.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int errno_named(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr) return 0;
  if (std::strcmp(value, "ENOLCK") == 0) return ENOLCK;
  if (std::strcmp(value, "EINVAL") == 0) return EINVAL;
  if (std::strcmp(value, "EPERM") == 0) return EPERM;
  if (std::strcmp(value, "EIO") == 0) return EIO;
  return 0;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Whether the locks of descriptor `fd` fail: for a file under ACTREP_FAILING_LOCK_UNDER.
bool lock_fails(int fd) {
  static const int err = errno_named("ACTREP_FAILING_LOCK");
  const char* under = std::getenv("ACTREP_FAILING_LOCK_UNDER");
  if (err == 0 || under == nullptr) return false;
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
  if (n <= 0 || std::strncmp(path, under, std::strlen(under)) != 0) return false;
  errno = err;
  return true;
}

std::atomic<long> g_reads{0};

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const long failing = [] {
    const char* value = std::getenv("ACTREP_FAILING_READ");
    return value != nullptr ? std::atol(value) : 0;
  }();
  if (failing != 0 && ++g_reads == failing) {
    errno = EIO;
    return -1;
  }
  static const auto call = next<ssize_t (*)(int, void*, size_t)>("read");
  return call(fd, buffer, size);
}

extern "C" int flock(int fd, int operation) {
  if (lock_fails(fd)) return -1;
  static const auto call = next<int (*)(int, int)>("flock");
  return call(fd, operation);
}

// fcntl takes one more argument, an int or a pointer, which is passed on as it came.
extern "C" int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
#ifdef F_OFD_SETLK
  const bool lock = command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK ||
                    command == F_OFD_SETLKW;
#else
  const bool lock = command == F_SETLK || command == F_SETLKW;
#endif
  if (lock && lock_fails(fd)) return -1;
  static const auto call = next<int (*)(int, int, void*)>("fcntl");
  return call(fd, command, argument);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) {
  static const int err = errno_named("ACTREP_FAILING_FCHOWN");
  if (err != 0) {
    errno = err;
    return -1;
  }
  static const auto call = next<int (*)(int, uid_t, gid_t)>("fchown");
  return call(fd, owner, group);
}
