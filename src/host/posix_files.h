// The DOS drive on a POSIX host: HostFiles over a host directory that stands for the root of
// the current drive.
//
// A DOS name such as "\WC30\DISP\HELLO9.BBS" is looked up under the root component by
// component, matching existing entries without regard to the case of the letters a to z: an
// entry that matches exactly is taken first; among several that differ only in case, the one
// that sorts first by bytes. A file that has to be created takes the name as given, that is in
// capitals. Host failures are reported as the DOS codes that the same condition gives on DOS.
//
// The folders of a name are opened one by one from the root, each from the descriptor of the
// one before, so that what is checked of a folder (its owner, whether it is a link) is what
// the file is then opened in, however the names are swapped meanwhile. The root itself is the
// sysop's choice and is followed where it is a link. Below it, a run as root follows no
// symbolic link at all (a folder, the log or the report): whoever may write in a folder of
// the board could otherwise point root's writes, or its reads, at any file. Any other account
// applies the kernel's rule for folders that everyone may write, whatever the machine's
// setting: in such a folder with the sticky bit, a link that neither that account nor the
// folder's owner made is not followed.
//
// A log is read only from a regular file or a FIFO: a device or a socket may never end.
//
// Creating a file does not empty it at once: a file that is open for reading through the same
// PosixFiles (the log, when the report is a link to it) is refused with access denied and left
// as it is, and so, when the process runs as root, is a file with more than one hard link. A
// file that the create makes always has its owner's write bit, whatever the umask; made by
// root, it is handed over to the owner and group of its folder, or removed again where that
// fails. The file is locked for writing before it is emptied (lock_for_writing below).
//
// What went wrong in a failed call is kept for last_failure(), as facts: the host path that was
// tried and the host's reason, the refusal and what it rests on (a folder, read-only, locked,
// the file being read, a link that is not followed, a device, the file's owner, a hand-over
// or a lock that failed), or the folder of the name at fault (missing, a file, a link that
// leads nowhere, or the root itself missing).
#ifndef ACTREP_HOST_POSIX_FILES_H_
#define ACTREP_HOST_POSIX_FILES_H_

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace actrep {

enum class FileDirection { reading, writing };

// Where a report's own file system keeps no locks, the lock is taken on a file of this folder
// instead, named by the report's device and inode, so that runs on this machine still keep
// each other out.
inline constexpr const char* kLockFolder = "/run/lock";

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

 private:
  struct OpenFile {
    HostHandle handle;
    bool reading;
    std::string path;
    int lock_file = -1;  // the descriptor of the lock file held in place of the file's own lock
  };
  struct Found;

  // Finds the file that `dos_name` names: its folders found without regard to case (they must
  // exist) and opened one by one, and its last part the existing entry that matches, or the
  // name as given when none does.
  HostStatus resolve(std::string_view dos_name, Found* found);
  // Whether `found`'s entry, a symbolic link at the host path `path`, may be followed; when not,
  // the refusal is kept (`dos_link` names the link, empty for the file itself) and its status
  // returned in `*refusal`.
  bool may_follow(const Found& found, const std::string& path, std::string dos_link,
                  HostStatus* refusal);
  // Locks the report open at `fd` (lock_for_writing), with a lock file where its file system
  // keeps no locks; `*lock_file` is then the lock file's descriptor.
  HostStatus lock_report(int fd, const struct stat& file, const std::string& path, int* lock_file);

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
  // A refusal that `failure` tells: `status`, and `failure` kept.
  HostStatus refuse(HostStatus status, HostFailure failure);
  // Why `parts[i]` could not be looked up in the host folder `dir`, which the parts before it
  // name.
  HostStatus fail_lookup(int err, const std::vector<std::string>& parts, std::size_t i,
                         const std::string& dir);
  // Why the root itself could not be opened, with `err`.
  HostStatus fail_root(int err);

  // Whether the root itself is gone (or lies below a file); when it is, that failure is kept.
  bool root_is_missing();
  // Tells, in a failure that a wrong root would explain, how the root was chosen.
  void note_root_setting();

  std::string root_;
  DriveRootSetting root_setting_;
  std::vector<OpenFile> open_;  // the handles open, each with its host path
  HostFailure last_failure_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_POSIX_FILES_H_
