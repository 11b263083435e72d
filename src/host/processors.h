// How many processors the process may run on: those of its affinity mask. One implementation
// for each host: posix_processors.cc, which asks as GNU/Linux does (not every POSIX system has
// its calls), and windows_processors.cc.
#ifndef ACTREP_HOST_PROCESSORS_H_
#define ACTREP_HOST_PROCESSORS_H_

#include <cstddef>

namespace actrep {

// The processors of the process's affinity mask, at least 1 (1 when the host cannot tell).
std::size_t usable_processors();

}  // namespace actrep

#endif  // ACTREP_HOST_PROCESSORS_H_
