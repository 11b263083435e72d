// The DOS drive on a POSIX host: HostFiles over a host directory that stands for the root of
// the current drive.
//
// A DOS name such as "\WC30\DISP\HELLO9.BBS" is looked up under the root component by
// component, matching existing entries without regard to the case of the letters a to z: an
// entry that matches exactly is taken first; among several that differ only in case, the one
// that sorts first by bytes. A file that has to be created takes the name as given, that is in
// capitals. Host failures are reported as the DOS codes that the same condition gives on DOS.
//
// Creating a file does not empty it at once: a file that is open for reading through the same
// PosixFiles (the log, when the report is a link to it) is refused with access denied and left
// as it is, and so, when the process runs as root, is a symbolic link at the name or a file
// with more than one hard link. A file that the create makes always has its owner's write bit,
// whatever the umask.
//
// What went wrong in a failed call is kept for last_failure(), as facts: the host path that was
// tried and the host's reason, the refusal and what it rests on (a folder, read-only, locked,
// the file being read, a link that root refuses, the file's owner), or the folder of the name
// at fault (missing, a file, a link that leads nowhere, or the root itself missing).
#ifndef ACTREP_HOST_POSIX_FILES_H_
#define ACTREP_HOST_POSIX_FILES_H_

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace actrep {

enum class FileDirection { reading, writing };

// What the errno of a failed host call means in DOS terms, for a call that opens or reads a
// file (reading) or that creates, writes or closes one (writing).
HostStatus status_for_errno(int err, FileDirection direction);

class PosixFiles final : public HostFiles {
 public:
  // `root` is the host directory that stands for the root of the drive, `setting` how the
  // sysop chose it. A relative root is taken from the current directory, once, so that every
  // host path the run shows is absolute.
  explicit PosixFiles(std::string root, DriveRootSetting setting = {});

  HostStatus open_existing(std::string_view dos_name, HostHandle* handle) override;
  HostStatus create(std::string_view dos_name, HostHandle* handle) override;
  HostStatus read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) override;
  HostStatus write(HostHandle handle, const char* data, std::size_t size,
                   std::size_t* put) override;
  HostStatus close(HostHandle handle) override;
  HostFailure last_failure() const override { return last_failure_; }
  HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got, HostFailure& failure) override;
  HostStatus size(HostHandle handle, std::uint64_t* bytes) override;

  // The host path that `dos_name` names: its directories found without regard to case (they
  // must exist), and its last part the existing entry that matches, or the name as given when
  // none does (`*exists` then false). A directory of the path that is a symbolic link leading
  // nowhere gives file not found: nothing under it exists.
  HostStatus resolve(std::string_view dos_name, std::string* path, bool* exists);

 private:
  struct OpenFile {
    HostHandle handle;
    bool reading;
    std::string path;
  };

  // The file open for reading that `file` is, or none.
  const OpenFile* file_open_for_reading(const struct stat& file) const;
  // The host path of an open handle; empty for one this host did not open.
  std::string_view path_of(HostHandle handle) const;
  // The failure of a call on the host file `path` with `err`, in DOS terms, kept for
  // last_failure().
  HostStatus fail_call(int err, FileDirection direction, std::string_view path);
  // A call on `path` that the host refuses for a reason of its own: `status`, and the refusal's
  // `kind` kept.
  HostStatus refuse(HostStatus status, HostFailure::Kind kind, std::string_view path);
  // Why `parts[i]` could not be looked up in the host folder `dir`, which the parts before it
  // name.
  HostStatus fail_lookup(int err, const std::vector<std::string>& parts, std::size_t i,
                         const std::string& dir);

  // Tells, in a failure that a wrong root would explain, how the root was chosen.
  void note_root_setting();

  std::string root_;
  DriveRootSetting root_setting_;
  std::vector<OpenFile> open_;  // the handles open, each with its host path
  HostFailure last_failure_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_POSIX_FILES_H_
