// Host calls that a signal may interrupt are made again until they finish.
#ifndef ACTREP_HOST_POSIX_RETRY_H_
#define ACTREP_HOST_POSIX_RETRY_H_

#include <cerrno>

namespace actrep {

// Calls `call` until it returns something other than -1 with errno EINTR, and returns that.
// (Not for close(): a descriptor is gone after close() whatever it returns.)
template <typename Call>
auto retry_interrupted(Call call) {
  for (;;) {
    auto result = call();
    if (!(result == -1 && errno == EINTR)) return result;
  }
}

}  // namespace actrep

#endif  // ACTREP_HOST_POSIX_RETRY_H_
