// The file calls that the run-time support makes of the host, in DOS terms.
//
// Every open, create, read, write and close of the program passes through this one
// interface (a scan on several threads reads at positions of its own, with read_at, and may
// call it from several threads at once), so that the real file system (posix_files.h) and an
// in-memory one for the tests (testing/memory_files.h) can stand behind it, and so that a test
// can make any single call fail. An implementation never throws: it reports how the call went
// as a HostStatus, which the support turns into an error number (system_call.h).
#ifndef ACTREP_HOST_HOST_FILES_H_
#define ACTREP_HOST_HOST_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace actrep {

// How one host file call went, as DOS would have reported it.
struct HostStatus {
  enum class Kind : std::uint8_t {
    ok,              // the call did what was asked (a write may still have taken fewer bytes)
    dos_error,       // the call failed with the DOS error code in `code`
    critical_error,  // a disk or device failed; `code` is the DOS critical-error code (0 to 15)
  };
  Kind kind = Kind::ok;
  std::uint8_t code = 0;

  static constexpr HostStatus success() { return {}; }
  static constexpr HostStatus dos(std::uint8_t c) { return {Kind::dos_error, c}; }
  static constexpr HostStatus critical(std::uint8_t c) { return {Kind::critical_error, c}; }
  constexpr bool ok() const { return kind == Kind::ok; }
  friend constexpr bool operator==(HostStatus, HostStatus) = default;
};

// DOS error codes that the hosts report.
namespace dos_code {
inline constexpr std::uint8_t kFileNotFound = 2;
inline constexpr std::uint8_t kPathNotFound = 3;
inline constexpr std::uint8_t kTooManyOpenFiles = 4;
inline constexpr std::uint8_t kAccessDenied = 5;
inline constexpr std::uint8_t kInsufficientMemory = 8;
inline constexpr std::uint8_t kGeneralFailure = 31;  // beyond the classic codes
inline constexpr std::uint8_t kSharingViolation = 32;
}  // namespace dos_code

// DOS critical-error codes that the hosts report.
namespace critical_code {
inline constexpr std::uint8_t kWriteProtected = 0;
inline constexpr std::uint8_t kWriteFault = 10;
inline constexpr std::uint8_t kReadFault = 11;
}  // namespace critical_code

using HostHandle = int;

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // Opens the existing file `dos_name` for reading only. `dos_name` is an upper-cased DOS
  // path such as "\WC30\ACTIVITY.001", taken from the root of the drive.
  virtual HostStatus open_existing(std::string_view dos_name, HostHandle* handle) = 0;
  // Creates `dos_name` empty for writing, emptying a file of that name that exists.
  virtual HostStatus create(std::string_view dos_name, HostHandle* handle) = 0;
  // Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual HostStatus read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes `size` bytes in one call. A full disk is no failure of the call: it takes fewer
  // bytes, and `*put` tells how many reached the file.
  virtual HostStatus write(HostHandle handle, const char* data, std::size_t size,
                           std::size_t* put) = 0;
  // Closes the handle. It is given up even when the close reports a failure.
  virtual HostStatus close(HostHandle handle) = 0;
  // Reads up to size bytes at offset without moving the handle's position; *got is 0 at or past the
  // end.
  virtual HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer,
                             std::size_t size, std::size_t* got) = 0;
  // The file's size now.
  virtual HostStatus size(HostHandle handle, std::uint64_t* bytes) = 0;
};

}  // namespace actrep

#endif  // ACTREP_HOST_HOST_FILES_H_
