// RunError: how every failing operation of the program ends the run.
//
// An operation that fails throws a RunError carrying the error number and the location of the
// failing call (the fixed number that the error message shows after "at pgm-ctr:"), what the
// host told of the failing call, and, once the file's channel has put that in words
// (failure_text.h), what failed in plain words. Nothing in the program catches it but the
// one error exit (termination.h), which reports it and ends the run.
#ifndef ACTREP_SUPPORT_RUN_ERROR_H_
#define ACTREP_SUPPORT_RUN_ERROR_H_

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "host/host_files.h"

namespace actrep {

using Location = std::uint32_t;
using ErrorNumber = std::uint16_t;

struct RunError {
  ErrorNumber number;  // 1 to 255 for every error this program meets
  Location location;   // which call failed
  // What failed, such as "cannot open the log C:\WC30\ACTIVITY.001: no such file"; empty when
  // the number says all that is known (failure_text.h then gives its fixed text), or when there
  // was no memory to put it in words.
  std::string explanation = {};
  // What the host told of the failed call, as facts; Kind::none when the error is not a host's.
  HostFailure failure = {};

  // The same error: the same number at the same location, however it is explained.
  friend bool operator==(const RunError& a, const RunError& b) {
    return a.number == b.number && a.location == b.location;
  }
};

// The error numbers that the run-time support raises itself. The numbers that a failing host
// call gives come from the tables of system_call.h.
namespace error_number {
inline constexpr ErrorNumber kOverflow = 6;         // a number with no text (infinite, NaN)
inline constexpr ErrorNumber kHostOutOfMemory = 7;  // the host has no memory for its part
inline constexpr ErrorNumber kOutOfMemory = 14;     // no memory left for a channel, item or string
inline constexpr ErrorNumber kBadChannel = 54;      // no channel, or the wrong direction
inline constexpr ErrorNumber kChannelInUse = 55;    // the number names an open channel
inline constexpr ErrorNumber kDiskFull = 61;        // a write took fewer bytes than given
inline constexpr ErrorNumber kReadPastEnd = 62;     // a read after the end of the data
inline constexpr ErrorNumber kBadFileName = 64;     // an empty file name
}  // namespace error_number

// Runs `work`, a part of the operation at `at`. When memory for it cannot be had, the operation
// fails there with `number`: 14 for the program's own channels, items and strings, 7 for what
// the host needs (the display's buffers, for instance).
template <typename Work>
decltype(auto) needing_memory(Location at, Work&& work,
                              ErrorNumber number = error_number::kOutOfMemory) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    throw RunError{number, at};
  }
}

}  // namespace actrep

#endif  // ACTREP_SUPPORT_RUN_ERROR_H_
