// The DOS drive on a Windows host: HostFiles over the Win32 file calls, under a folder that
// stands for the root of the drive (C:\DOSBox\C, or a share such as \\server\board\C).
//
// A DOS name such as "\WC30\DISP\HELLO9.BBS" is joined to the root part by part and opened
// by its wide-character path; the file system's own rules for case apply, so an existing
// "wc30\disp\hello9.bbs" is found, and a report that has to be created takes the name as
// given, in capitals. The log is opened with sharing for readers and writers (and deletion),
// since the board may hold it open. A Windows system error code below 90 is the DOS error
// code of the same number; the codes 19 to 31 are the disk errors that DOS reported as
// critical errors (the critical-error code plus 19).
//
// A failure is kept for last_failure() as facts, as the POSIX host keeps it: the host path that
// was tried and Windows' own words for it (in the user's language), or the folder of the path
// that is missing or is a file, the root of the drive that is missing, a report that is a
// folder, has the read-only attribute, is held by another program or is the log under another
// name. Where a wrong root would explain the failure (the
// root itself, or the folder right under it), how the root was chosen goes with it.
#ifndef ACTREP_HOST_WINDOWS_FILES_H_
#define ACTREP_HOST_WINDOWS_FILES_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace actrep {

// Which kind of call failed: the same Windows error means another thing on a create.
enum class WindowsFileCall : std::uint8_t { open, create, read, write, close };

// What a Windows system error code (GetLastError) of a failed call means in DOS terms.
HostStatus status_for_windows_error(std::uint32_t code, WindowsFileCall call);

// Whether a write that failed with this code found the disk full (or the quota, or the file
// system's largest file, reached): the write then takes fewer bytes, as DOS's did, and the run
// fails 61 rather than with the code's own number.
bool write_finds_disk_full(std::uint32_t code);

// Windows' own words for a system error code, in UTF-8 and in the user's language, without
// the line end that the system's messages carry: "The system cannot find the file specified."
// A code the system has no words for is "Windows error N".
std::string windows_reason(std::uint32_t code);

// A host path as the sysop writes it: without the "\\?\" prefix of the long form, in UTF-8.
std::string shown_path(std::wstring_view path);

class WindowsFiles final : public HostFiles {
 public:
  // `root` (UTF-8) is the folder that stands for the root of the drive, `setting` how the sysop
  // chose it; a relative root is taken from the current directory once, here.
  explicit WindowsFiles(std::string_view root, DriveRootSetting setting = {});
  ~WindowsFiles() override;
  WindowsFiles(const WindowsFiles&) = delete;
  WindowsFiles& operator=(const WindowsFiles&) = delete;

  HostStatus open_existing(std::string_view dos_name, HostHandle* handle) override;
  // The report is never a file that is open for reading here (the log, reached through
  // another name by a hard link): that create is refused as access denied, and neither file
  // changes. An existing file is emptied only after that check.
  HostStatus create(std::string_view dos_name, HostHandle* handle) override;
  HostStatus read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) override;
  // A full disk takes fewer bytes, as DOS reports it: `*put` is less than `size`.
  HostStatus write(HostHandle handle, const char* data, std::size_t size,
                   std::size_t* put) override;
  HostStatus close(HostHandle handle) override;

  // Reads up to `size` bytes at `offset` of a file open for reading, without moving its
  // position; `*got` is 0 at or past the end. Calls on one handle may run at the same time.
  HostStatus read_at(HostHandle handle, std::uint64_t offset, char* buffer, std::size_t size,
                     std::size_t* got, HostFailure& failure) override;
  // The length of the file in bytes.
  HostStatus size(HostHandle handle, std::uint64_t* bytes) override;
  HostFailure last_failure() const override { return last_failure_; }

  // The wide path that `dos_name` names under the root, in the "\\?\" form that takes long
  // paths and no device names. "." and ".." are taken by name; the root has no parent.
  HostStatus host_path(std::string_view dos_name, std::wstring* path) const;
  const std::wstring& root() const { return root_; }

 private:
  // The volume and the file's number on it, which tell two names of one file apart from two
  // files.
  struct FileIdentity {
    std::uint64_t volume = 0;
    std::array<std::uint8_t, 16> id{};
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  };
  struct OpenFile {
    void* handle = nullptr;  // nullptr: the slot is free
    bool reading = false;
    std::uint64_t position = 0;  // of a file open for reading: the next byte that read() takes
    FileIdentity identity;
    std::wstring path;  // the host path it was opened by
  };

  OpenFile* find(HostHandle handle);
  // Makes room for one more open file, so that add() does not allocate (and cannot fail)
  // once a handle is open: the file's path is moved in.
  void reserve_slot();
  HostHandle add(OpenFile&& file);
  static bool identify(void* handle, FileIdentity* identity);

  // Keeps the failed call on `path` with Windows' words for `code`, and returns its status.
  HostStatus fail_call(std::uint32_t code, WindowsFileCall call, const std::wstring& path);
  // Keeps the refusal `kind` of the call on `path`, and returns `status`.
  HostStatus refuse(HostStatus status, HostFailure::Kind kind, const std::wstring& path);
  // An open or a create of `dos_name` (host `path`) failed with `code`, which a name that does
  // not lead to a file gives: finds the part of the path at fault (the root, a folder that is
  // missing or is a file) and keeps it, else the failed call.
  HostStatus fail_lookup(std::uint32_t code, WindowsFileCall call, std::string_view dos_name,
                         const std::wstring& path);
  // A create refused with access denied: says why where the file shows it.
  HostStatus fail_create_denied(std::uint32_t code, const std::wstring& path);

  std::wstring root_;
  DriveRootSetting root_setting_;
  std::vector<OpenFile> files_;  // HostHandle n is files_[n]
  HostFailure last_failure_;
};

}  // namespace actrep

#endif  // ACTREP_HOST_WINDOWS_FILES_H_
