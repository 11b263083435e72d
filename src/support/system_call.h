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

// DOS error code 0 to 18 -> error number, as the run-time of DOS gave them; any higher code
// without an entry of its own below takes the entry for 0.
inline constexpr std::array<ErrorNumber, 19> system_error_numbers = {
    51,  // 0: a failure with no code of its own: the run-time's internal error
    51,  // 1: invalid function: the host cannot do what was asked, an internal error
    53,  // 2: file not found
    76,  // 3: path not found: a folder of the name does not exist
    67,  // 4: too many open files
    75,  // 5: access denied: the path or the file may not be used so
    51,  // 6: invalid handle: no file of the program's behind it, an internal error
    51,  // 7: the memory control blocks were destroyed: the host failed inside
    7,   // 8: insufficient memory: the host's own memory, not the program's (14)
    51,  // 9: invalid memory block address: the host failed inside
    51,  // 10: invalid environment: the host failed inside
    51,  // 11: invalid format: the host failed inside
    51,  // 12: invalid access code: an open asked for a mode that does not exist
    51,  // 13: invalid data: the host failed inside
    51,  // 14: reserved: no DOS gives it
    53,  // 15: invalid drive: nothing on a drive that does not exist can be found
    75,  // 16: the current folder cannot be removed: access to it is denied
    74,  // 17: not the same device: a rename across drives
    53,  // 18: no more files: a search found nothing
};

// The DOS error codes beyond that table that the hosts give: a file that another program holds
// (a lock, or a sharing mode that keeps others out), which the run-time gave as 51, the error
// of a call the program cannot make now. Each has its entry here, not the fallback of code 0.
inline constexpr ErrorNumber kSharingViolationNumber = 51;  // 32: held without sharing
inline constexpr ErrorNumber kLockViolationNumber = 51;     // 33: a part of it is locked

// DOS critical-error code (its low four bits) -> error number, as the run-time of DOS gave them.
inline constexpr std::array<ErrorNumber, 16> disk_error_numbers = {
    70,  // 0: the disk is write-protected: permission denied
    57,  // 1: unknown unit: the device failed
    71,  // 2: the drive is not ready
    51,  // 3: unknown command: the device driver's fault, an internal error
    72,  // 4: data error (CRC): the disk's media is bad
    51,  // 5: bad request structure length: the device driver's fault, an internal error
    72,  // 6: seek error: the disk's media is bad
    72,  // 7: unknown media type: the disk's media cannot be read
    72,  // 8: sector not found: the disk's media is bad
    27,  // 9: the printer is out of paper
    72,  // 10: write fault: the disk's media took no data
    72,  // 11: read fault: the disk's media gave no data
    57,  // 12: general failure: the device failed
    51,  // 13: sharing violation: held by another program
    51,  // 14: lock violation: locked by another program
    51,  // 15: invalid disk change: the disk was swapped under the program, an internal error
};

// The error number for a host call's outcome, or 0 when the call succeeded.
constexpr ErrorNumber error_number_of_host_status(HostStatus status) {
  switch (status.kind) {
    case HostStatus::Kind::ok:
      return 0;
    case HostStatus::Kind::critical_error:
      return disk_error_numbers[status.code & 0x0F];
    case HostStatus::Kind::dos_error:
      if (status.code == dos_code::kSharingViolation) return kSharingViolationNumber;
      if (status.code == dos_code::kLockViolation) return kLockViolationNumber;
      return system_error_numbers[status.code < system_error_numbers.size() ? status.code : 0];
  }
  return system_error_numbers[0];
}

}  // namespace actrep

#endif  // ACTREP_SUPPORT_SYSTEM_CALL_H_
