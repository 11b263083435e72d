// libactrep_failing_pread: preloaded into a run of actrep (LD_PRELOAD) by the tests of real
// read failures, it makes the positioned read numbered ACTREP_FAILING_PREAD (from 1, over
// every thread) fail with EIO, as a bad stretch of a disk does; every other read is the C
// library's own.

// The C library's checked inline pread, which a fortified build declares, would clash with the
// definitions below.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

using Pread = ssize_t (*)(int, void*, size_t, off_t);

std::atomic<long> g_calls{0};

// Whether this call is the one to fail.
bool fails_now() {
  static const long failing = [] {
    const char* value = std::getenv("ACTREP_FAILING_PREAD");
    return value != nullptr ? std::atol(value) : 0;
  }();
  return ++g_calls == failing;
}

ssize_t read_or_fail(const char* name, int fd, void* buffer, size_t size, off_t offset) {
  if (fails_now()) {
    errno = EIO;
    return -1;
  }
  static const auto next = reinterpret_cast<Pread>(::dlsym(RTLD_NEXT, name));
  return next(fd, buffer, size, offset);
}

}  // namespace

// On 64-bit hosts the two are the same call, under the name the program was built with.
extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return read_or_fail("pread", fd, buffer, size, offset);
}
extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  return read_or_fail("pread64", fd, buffer, size, offset);
}
