// error_number_of_host_status: the one path by which a host file call's outcome becomes an error
// number.
//
// A host call reports either a DOS error code or a DOS critical-error code (host_files.h);
// the two tables below give the error number that the run raises for each. A critical error
// takes precedence: it is what DOS recorded while the call was under way, whatever the call
// itself returned.
#ifndef ACTREP_SUPPORT_SYSTEM_CALL_H_
#define ACTREP_SUPPORT_SYSTEM_CALL_H_

#include <array>
#include <cstdint>

#include "host/host_files.h"
#include "support/run_error.h"

namespace actrep {

// DOS error code 0 to 18 -> error number; any higher code takes the entry for 0.
inline constexpr std::array<ErrorNumber, 19> system_error_numbers = {
    51, 51, 53, 76, 67, 75, 51, 51, 7, 51, 51, 51, 51, 51, 51, 53, 75, 74, 53};

// DOS critical-error code (its low four bits) -> error number.
inline constexpr std::array<ErrorNumber, 16> disk_error_numbers = {70, 57, 71, 51, 72, 51, 72, 72,
                                                                   72, 27, 72, 72, 57, 51, 51, 51};

// The error number for a host call's outcome, or 0 when the call succeeded.
constexpr ErrorNumber error_number_of_host_status(HostStatus status) {
  switch (status.kind) {
    case HostStatus::Kind::ok:
      return 0;
    case HostStatus::Kind::critical_error:
      return disk_error_numbers[status.code & 0x0F];
    case HostStatus::Kind::dos_error:
      return system_error_numbers[status.code < system_error_numbers.size() ? status.code : 0];
  }
  return system_error_numbers[0];
}

}  // namespace actrep

#endif  // ACTREP_SUPPORT_SYSTEM_CALL_H_
