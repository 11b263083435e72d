// libactrep_paused_close: preloaded into a run of actrep (LD_PRELOAD) by the terminal checks,
// it holds the close of the file named ACTREP_PAUSED_CLOSE until a file of the same name with
// ".go" after it exists (10 seconds at most). A run that fails closes its files after its
// message and explanation are on the page, and before it hands the terminal back: held there,
// it can be stopped with Ctrl-Z and brought back with fg while its page shows them. Every other
// close is the C library's own.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

using Close = int (*)(int);

// Whether `fd` is open on the file `path`.
bool names(int fd, const char* path) {
  char link[64];
  char target[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n < 0) return false;
  target[n] = '\0';
  return std::strcmp(target, path) == 0;
}

void wait_for_go(const char* path) {
  const std::string go = std::string(path) + ".go";
  const timespec tick{0, 10'000'000};
  // A stop and a resume interrupt the sleep; the wait simply goes on.
  for (int i = 0; i < 1000 && ::access(go.c_str(), F_OK) != 0; ++i) ::nanosleep(&tick, nullptr);
}

}  // namespace

extern "C" int close(int fd) {
  static const auto next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "close"));
  const char* path = std::getenv("ACTREP_PAUSED_CLOSE");
  if (path != nullptr && *path != '\0' && names(fd, path)) wait_for_go(path);
  return next(fd);
}
