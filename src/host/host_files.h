// The file calls that the run-time support makes of the host, in DOS terms.
//
// Every open, create, read, write and close of the program passes through this one
// interface (a scan on several threads reads at positions of its own, with read_at, and may
// call it from several threads at once), so that the real file system (posix_files.h,
// windows_files.h) and an in-memory one for the tests (testing/memory_files.h) can stand behind
// it, and so that a test can make any single call fail. An implementation never throws: it
// reports how the call went as a HostStatus, which the support turns into an error number
// (system_call.h), and says what it knows of a failure as facts (HostFailure), never as
// sentences: the support puts them in words for the sysop (support/failure_text.h), the same
// words for every host.
#ifndef ACTREP_HOST_HOST_FILES_H_
#define ACTREP_HOST_HOST_FILES_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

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
inline constexpr std::uint8_t kInvalidHandle = 6;
inline constexpr std::uint8_t kInsufficientMemory = 8;
inline constexpr std::uint8_t kGeneralFailure = 31;    // beyond the classic codes
inline constexpr std::uint8_t kSharingViolation = 32;  // held by another without sharing
inline constexpr std::uint8_t kLockViolation = 33;     // locked by another
}  // namespace dos_code

// DOS critical-error codes that the hosts report.
namespace critical_code {
inline constexpr std::uint8_t kWriteProtected = 0;
inline constexpr std::uint8_t kDriveNotReady = 2;
inline constexpr std::uint8_t kDataError = 4;
inline constexpr std::uint8_t kWriteFault = 10;
inline constexpr std::uint8_t kReadFault = 11;
}  // namespace critical_code

// How the sysop chose the host folder that stands for the root of the drive.
struct DriveRootSetting {
  enum class Kind : std::uint8_t {
    not_told,  // the host does not say
    unset,     // ACTREP_ROOT is unset, so the root is the host's own
    empty,     // ACTREP_ROOT is set to nothing, which is taken as unset
    set,       // ACTREP_ROOT is `value`
  };
  Kind kind = Kind::not_told;
  std::string value;  // ACTREP_ROOT as it was given
  // The first argument, where it names a folder that exists: the drive given the way many
  // programs take it, which this one does not.
  std::string ignored_folder;
  // The host's own root, which is drive C: while ACTREP_ROOT is unset or empty (on Windows,
  // that of the current drive: "C:\").
  std::string unset_root = "/";
  friend bool operator==(const DriveRootSetting&, const DriveRootSetting&) = default;
};

// Which host a failure comes from, where the sysop's remedy differs between them (the
// read-only attribute that `attrib -r` clears, or the write bits of `chmod`).
enum class HostKind : std::uint8_t { posix, windows };
#ifdef _WIN32
inline constexpr HostKind kThisHost = HostKind::windows;
#else
inline constexpr HostKind kThisHost = HostKind::posix;
#endif

// An account of the host: its name, or only its number where the host knows no name for it.
struct HostAccount {
  std::string name;  // empty: the host knows no name
  std::uint32_t id = 0;
  friend bool operator==(const HostAccount&, const HostAccount&) = default;
};

// What the host knows of a call that failed (or, for a write, took fewer bytes than it was
// given), as facts: the error exit puts them in words below the error message. Of the texts,
// only `reason` is the host's own words; the rest are names and paths.
struct HostFailure {
  enum class Kind : std::uint8_t {
    none,             // the host knows nothing more than the status it returned
    call_failed,      // the call on `path` failed for `reason` (empty: the error's own text)
    missing_folder,   // the folder `folder` of the name does not exist (`path` was tried)
    not_a_folder,     // `folder` (host `path`) is a file where the name needs a folder
    missing_root,     // the host folder `path` that stands for the root of the drive is missing
    missing_drive,    // the root of the drive is on the host's drive `path` ("R:\\"), which
                      // does not exist
    broken_link,      // the folder `folder` (host `path`) is a symbolic link that leads nowhere
    unlisted_folder,  // `folder` (host `path`) cannot be listed to find the name in any case
    a_folder,         // the file `path` is a folder
    read_only,        // the file `path` may be written by no one (no write bit, or the attribute)
    locked,           // another program holds the file `path`, such as a run that writes it
    same_as_read,     // the file `path` is the file `other`, which is open for reading
    // Run as root: `path` is a symbolic link of `owner`'s (the folder `folder` of the name, or,
    // with `folder` empty, the file itself), which root does not follow: anyone who may write
    // where it lies could point root's writes, or its reads, at any file.
    symbolic_link,
    hard_links,   // run as root: the file `path` has more than one hard link
    other_owner,  // the call on `path` was refused for `reason`; `owner` owns the file, and
                  // the run is `runner`'s
    // `path` is a symbolic link of `owner`'s (named as for symbolic_link) in a folder of
    // `folder_owner`'s that everyone may write, with the sticky bit: a link there that neither
    // the run's account nor the folder's owner made is not followed.
    foreign_link,
    // `path` is no file to read a log from but a `file_type` (a device or a socket), whose
    // reading may never end.
    not_a_file,
    // The report that a run as root created at `path` could not be handed over to
    // `folder_owner`, the account of its folder, for `reason`; the file was removed again.
    handover_failed,
    // The report's file system keeps no locks, and the lock file `path` that stands in for
    // them could not be taken, for `reason`.
    no_lock,
  };
  // What a file is, where that is the fault.
  enum class FileType : std::uint8_t { unknown, character_device, block_device, socket };
  HostFailure() = default;
  HostFailure(Kind kind, std::string folder, std::string path, std::string reason = {},
              DriveRootSetting root_setting = {})
      : kind(kind),
        folder(std::move(folder)),
        path(std::move(path)),
        reason(std::move(reason)),
        root_setting(std::move(root_setting)) {}

  Kind kind = Kind::none;
  std::string folder;  // the folder's DOS name, such as "\WC30" ("\" for the root)
  std::string path;    // the host path tried; empty when the host has none to show
  std::string reason;  // the host's own words, such as "No such file or directory"
  // For a failure that a wrong root of the drive would explain (the root itself, or a folder
  // right under it, missing or a file): how the sysop chose the root.
  DriveRootSetting root_setting = {};
  std::string other;         // same_as_read: the host path of the file open for reading
  HostAccount owner;         // other_owner: whose the file is; a link's: whose the link is
  HostAccount runner;        // other_owner: whose the run is
  HostAccount folder_owner;  // foreign_link, handover_failed: whose the folder is
  FileType file_type = FileType::unknown;  // not_a_file: what the file is
  // For a name not found (call_failed, missing_folder): a folder on its way that was taken,
  // `case_taken` (a host path), where a name beside it, `case_other`, differs from its own only
  // in case. Empty when there is none.
  std::string case_taken = {};
  std::string case_other = {};
  friend bool operator==(const HostFailure&, const HostFailure&) = default;
};

// Keeps what `describe()` tells of a failure in `kept`. Putting it in words takes memory: when
// there is none, nothing is kept, and the failure's status stands as it is.
template <typename Describe>
void keep_failure(HostFailure& kept, Describe describe) noexcept {
  try {
    kept = describe();
  } catch (const std::bad_alloc&) {
    kept = {};
  }
}

// Runs the body of a host call so that the call never throws: a lack of memory in it is DOS's
// insufficient memory, and nothing is kept of that failure in `kept`.
template <typename Call>
HostStatus without_throwing(HostFailure& kept, Call call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    kept = {};
    return HostStatus::dos(dos_code::kInsufficientMemory);
  }
}

// The same for a host that keeps no record of its failures.
template <typename Call>
HostStatus without_throwing(Call call) noexcept {
  HostFailure none;
  return without_throwing(none, call);
}

using HostHandle = int;

class HostFiles {
 public:
  virtual ~HostFiles() = default;

  // Opens the existing file `dos_name` for reading only. `dos_name` is an upper-cased DOS
  // path such as "\WC30\ACTIVITY.001", taken from the root of the drive. A folder of that
  // name is refused with access denied (a_folder), and so, on POSIX, is a device or a socket
  // (not_a_file), whose reading may never end.
  virtual HostStatus open_existing(std::string_view dos_name, HostHandle* handle) = 0;
  // Creates `dos_name` empty for writing, or empties the file of that name that exists. What
  // every host keeps to:
  // - Each folder of the name must exist: a missing one, or one that is a file, is path not
  //   found (missing_folder, not_a_folder, or missing_root for the drive's root itself).
  // - An existing file is emptied only once every check below has passed and the handle is
  //   open: a create that fails leaves the file's bytes as they were.
  // - A folder of that name is access denied (a_folder); so is a file that no one may write
  //   (read_only: no write bit, or the read-only attribute), also for root or an administrator.
  // - A file that is open for reading through the same HostFiles, under this name or another
  //   (a link to the log), is access denied (same_as_read).
  // - The file is locked from before it is emptied until its handle is closed: a second create
  //   while the first handle is open is a lock or sharing violation (locked; DOS error 33 or
  //   32) and changes nothing; so is a file that another program holds open without letting
  //   others write it, where the host keeps such modes (Windows). The lock is the open file's,
  //   so a run that dies drops it. Where the file system keeps no locks (some network ones),
  //   the POSIX host locks a lock file on this machine in its place, or refuses the create
  //   (no_lock): the file is never written unlocked.
  // - A host may refuse more, where writing would reach another file than the one named: the
  //   POSIX host run as root refuses a symbolic link anywhere below the root (symbolic_link)
  //   and a file with several hard links (hard_links); run as another account, a link of a
  //   third account in a folder that everyone may write (foreign_link); and it says whose a
  //   file is that the run may not write (other_owner). The links are refused by
  //   open_existing as well.
  // - Any other failure is call_failed, with the host path and the host's own reason.
  // - A file that the create makes has its owner's write permission, whatever the host's
  //   defaults, and its name as given, in capitals; an existing one keeps its own spelling.
  //   Made by the POSIX host run as root, it takes the owner and group of its folder, or is
  //   removed again where that fails (handover_failed).
  virtual HostStatus create(std::string_view dos_name, HostHandle* handle) = 0;
  // Reads up to `size` bytes; `*got` is 0 at the end of the file.
  virtual HostStatus read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) = 0;
  // Writes `size` bytes in one call. A full disk is no failure of the call: it takes fewer
  // bytes, and `*put` tells how many reached the file.
  virtual HostStatus write(HostHandle handle, const char* data, std::size_t size,
                           std::size_t* put) = 0;
  // Closes the handle. It is given up even when the close reports a failure.
  virtual HostStatus close(HostHandle handle) = 0;
  // Reads up to size bytes at offset without moving the handle's position; *got is 0 at or past
  // the end. Several threads call it at once: what the host knows of a failure goes to
  // `failure`, the caller's own record, and last_failure() is left as it was.
  virtual HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer,
                             std::size_t size, std::size_t* got, HostFailure& failure) = 0;
  // The file's size now.
  virtual HostStatus size(HostHandle handle, std::uint64_t* bytes) = 0;

  // What went wrong in the last call that failed or took fewer bytes than given. A host that
  // keeps no record gives Kind::none, and the support explains the error by its number alone.
  virtual HostFailure last_failure() const { return {}; }
};

}  // namespace actrep

#endif  // ACTREP_HOST_HOST_FILES_H_
