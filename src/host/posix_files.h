// The DOS drive on a POSIX host: HostFiles over a host directory that stands for the root of
// the current drive.
//
// A DOS name such as "\WC30\DISP\HELLO9.BBS" is looked up under the root component by
// component, matching existing entries without regard to the case of the letters a to z: an
// entry that matches exactly is taken first; among several that differ only in case, the one
// that sorts first by bytes. A file that has to be created takes the name as given, that is in
// capitals. Host failures are reported as the DOS codes that the same condition gives on DOS.
#ifndef ACTREP_HOST_POSIX_FILES_H_
#define ACTREP_HOST_POSIX_FILES_H_

#include <string>
#include <string_view>

#include "host/host_files.h"

namespace actrep {

class PosixFiles final : public HostFiles {
 public:
  // `root` is the host directory that stands for the root of the drive.
  explicit PosixFiles(std::string root);

  HostStatus open_existing(std::string_view dos_name, HostHandle* handle) override;
  HostStatus create(std::string_view dos_name, HostHandle* handle) override;
  HostStatus read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) override;
  HostStatus write(HostHandle handle, const char* data, std::size_t size,
                   std::size_t* put) override;
  HostStatus close(HostHandle handle) override;
  HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got) override;
  HostStatus size(HostHandle handle, std::uint64_t* bytes) override;

  // The host path that `dos_name` names: its directories found without regard to case (they
  // must exist), and its last part the existing entry that matches, or the name as given when
  // none does (`*exists` then false).
  HostStatus resolve(std::string_view dos_name, std::string* path, bool* exists) const;

 private:
  std::string root_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_POSIX_FILES_H_
