#include "host/processors.h"

// GNU/Linux only: sched_getaffinity and CPU_COUNT are GNU extensions (glibc's, over the Linux
// kernel's call), not POSIX. On another POSIX system this file needs that system's own
// question, or the count of all processors alone.
#include <sched.h>

#include <thread>

namespace actrep {

std::size_t usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  // A mask larger than cpu_set_t holds (more than 1,024 processors) or no mask at all: what
  // the system reports in all.
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? all : 1;
}

}  // namespace actrep
