#include "host/windows_files.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <limits>
#include <new>

#include "host/windows_text.h"

namespace actrep {
namespace {

// The largest piece that one ReadFile or WriteFile takes.
constexpr std::size_t kMaxPiece = 1u << 30;

// Error codes at or above 90, which have no DOS code of their own number.
constexpr DWORD kCantResolveFilename = 1921;  // too many levels of links
constexpr DWORD kNotEnoughQuota = 1816;
constexpr DWORD kNoSystemResources = 1450;
constexpr DWORD kIoDevice = 1117;
constexpr DWORD kDiskOperationFailed = 1127;
constexpr DWORD kDeviceNotConnected = 1167;
constexpr DWORD kUserMappedFile = 1224;
constexpr DWORD kFileCorrupt = 1392;
constexpr DWORD kDiskCorrupt = 1393;
constexpr DWORD kDiskQuotaExceeded = 1295;

// Splits a DOS name at its backslashes (and slashes) and takes "." and ".." by name.
std::vector<std::string_view> dos_parts(std::string_view dos_name) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos_name.size(); ++i) {
    if (i < dos_name.size() && dos_name[i] != '\\' && dos_name[i] != '/') continue;
    const std::string_view part = dos_name.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  return kept;
}

// The "\\?\" form of a full path, without a backslash at its end.
std::wstring long_form(std::wstring full) {
  while (full.size() > 1 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// Errors of a name that does not lead to a file: some part of the path is missing, is a file,
// or cannot be a name at all (a root given in quotation marks).
bool lookup_error(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME || code == ERROR_DIRECTORY;
}

// The DOS name of the folder that the first `count` parts of a name make: "\WC30\DISP", or
// "\" for the root.
std::string dos_folder(const std::vector<std::string_view>& parts, std::size_t count) {
  std::string folder;
  for (std::size_t k = 0; k < count; ++k) folder.append(1, '\\').append(parts[k]);
  if (folder.empty()) folder.assign(1, '\\');
  return folder;
}

}  // namespace

bool write_finds_disk_full(std::uint32_t code) {
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == kDiskQuotaExceeded ||
         code == ERROR_FILE_TOO_LARGE;
}

HostStatus status_for_windows_error(std::uint32_t code, WindowsFileCall call) {
  if (code < 90) {
    // A file that is not there is, for a create, a folder of the path that is not there.
    if (code == ERROR_FILE_NOT_FOUND && call == WindowsFileCall::create) {
      return HostStatus::dos(dos_code::kPathNotFound);
    }
    if (code >= 19 && code <= 31) return HostStatus::critical(static_cast<std::uint8_t>(code - 19));
    return HostStatus::dos(static_cast<std::uint8_t>(code));
  }
  switch (code) {
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case kCantResolveFilename:
      return HostStatus::dos(dos_code::kPathNotFound);
    case ERROR_DISK_FULL:  // no room for a new directory entry
    case kDiskQuotaExceeded:
    case ERROR_DELETE_PENDING:
      return HostStatus::dos(dos_code::kAccessDenied);
    case kNotEnoughQuota:
    case kNoSystemResources:
      return HostStatus::dos(dos_code::kInsufficientMemory);
    case kIoDevice:
    case kDiskOperationFailed:
      return HostStatus::critical(call == WindowsFileCall::read ? critical_code::kReadFault
                                                                : critical_code::kWriteFault);
    case kFileCorrupt:
    case kDiskCorrupt:
      return HostStatus::critical(critical_code::kDataError);
    case kDeviceNotConnected:
      return HostStatus::critical(critical_code::kDriveNotReady);
    case kUserMappedFile:
      return HostStatus::dos(dos_code::kSharingViolation);
    default:
      return HostStatus::dos(dos_code::kGeneralFailure);
  }
}

std::string windows_reason(std::uint32_t code) {
  // Language 0: the thread's language, then the user's, then the system's.
  wchar_t text[512];
  DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, static_cast<DWORD>(std::size(text)), nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L' ')) --n;
  if (n == 0) return "Windows error " + std::to_string(code);
  return narrow(std::wstring_view(text, n));
}

std::string shown_path(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + narrow(path.substr(8));
  if (path.starts_with(L"\\\\?\\")) return narrow(path.substr(4));
  return narrow(path);
}

WindowsFiles::WindowsFiles(std::string_view root, DriveRootSetting setting)
    : root_setting_(std::move(setting)) {
  std::wstring wide = widen(root.empty() ? std::string_view("\\") : root);
  std::wstring full(MAX_PATH, L'\0');
  DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (n >= full.size()) {
    full.resize(n);
    n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  }
  if (n > 0 && n < full.size()) {
    full.resize(n);
    wide = std::move(full);
  }
  root_ = long_form(std::move(wide));
}

WindowsFiles::~WindowsFiles() {
  for (OpenFile& file : files_) {
    if (file.handle != nullptr) ::CloseHandle(file.handle);
  }
}

HostStatus WindowsFiles::host_path(std::string_view dos_name, std::wstring* path) const {
  const std::vector<std::string_view> parts = dos_parts(dos_name);
  if (parts.empty()) return HostStatus::dos(dos_code::kPathNotFound);
  std::wstring joined = root_;
  for (std::string_view part : parts) {
    joined += L'\\';
    joined += widen(part);
  }
  *path = std::move(joined);
  return HostStatus::success();
}

WindowsFiles::OpenFile* WindowsFiles::find(HostHandle handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= files_.size()) return nullptr;
  OpenFile& file = files_[static_cast<std::size_t>(handle)];
  return file.handle != nullptr ? &file : nullptr;
}

void WindowsFiles::reserve_slot() {
  const bool any_free = std::any_of(files_.begin(), files_.end(),
                                    [](const OpenFile& f) { return f.handle == nullptr; });
  if (!any_free) files_.reserve(files_.size() + 1);
}

HostHandle WindowsFiles::add(OpenFile&& file) {
  const auto free = std::find_if(files_.begin(), files_.end(),
                                 [](const OpenFile& f) { return f.handle == nullptr; });
  if (free != files_.end()) {
    *free = std::move(file);
    return static_cast<HostHandle>(free - files_.begin());
  }
  files_.push_back(std::move(file));
  return static_cast<HostHandle>(files_.size() - 1);
}

bool WindowsFiles::identify(void* handle, FileIdentity* identity) {
  // The 128-bit file number where the file system has one (ReFS), else the 64-bit one.
  FILE_ID_INFO id_info;
  if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id_info, sizeof id_info)) {
    identity->volume = id_info.VolumeSerialNumber;
    static_assert(sizeof id_info.FileId == 16);
    std::memcpy(identity->id.data(), &id_info.FileId, 16);
    return true;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(handle, &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  const std::uint64_t index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity->id = {};
  std::memcpy(identity->id.data(), &index, sizeof index);
  return true;
}

HostStatus WindowsFiles::fail_call(std::uint32_t code, WindowsFileCall call,
                                   const std::wstring& path) {
  keep_failure(last_failure_, [&] {
    return HostFailure{HostFailure::Kind::call_failed, {}, shown_path(path), windows_reason(code)};
  });
  return status_for_windows_error(code, call);
}

HostStatus WindowsFiles::refuse(HostStatus status, HostFailure::Kind kind,
                                const std::wstring& path) {
  keep_failure(last_failure_, [&] { return HostFailure{kind, {}, shown_path(path)}; });
  return status;
}

namespace {

// Whether the drive of a host path exists; a path on no drive letter (a share) is taken to.
bool drive_exists(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
  if (path.size() < 2 || path[1] != L':' || !std::iswalpha(path[0])) return true;
  const wchar_t drive[] = {path[0], L':', L'\\', L'\0'};
  return ::GetDriveTypeW(drive) != DRIVE_NO_ROOT_DIR;
}

}  // namespace

HostStatus WindowsFiles::fail_lookup(std::uint32_t code, WindowsFileCall call,
                                     std::string_view dos_name, const std::wstring& path) {
  using Kind = HostFailure::Kind;
  keep_failure(last_failure_, [&] {
    // The root of a volume or a share is asked about with its backslash, without which it is
    // no name of a folder: \\?\C: is none.
    const bool volume_root =
        root_.ends_with(L':') || (root_.starts_with(L"\\\\?\\UNC\\") &&
                                  std::count(root_.begin() + 8, root_.end(), L'\\') == 1);
    // From the root down, the first part that is missing or is no folder is at fault; nothing
    // of the name is found when the root itself is wrong, and that is said rather than
    // blaming the name's first folder.
    const std::vector<std::string_view> parts = dos_parts(dos_name);
    std::wstring current = root_;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const DWORD attributes =
          ::GetFileAttributesW((i == 0 && volume_root ? current + L'\\' : current).c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (!lookup_error(error)) {
          return HostFailure{Kind::call_failed, {}, shown_path(current), windows_reason(error)};
        }
        if (i == 0) {
          // A root on a drive letter that names no drive is told as such: the folder is not
          // what is missing.
          const std::wstring root = volume_root ? current + L'\\' : current;
          return HostFailure{drive_exists(root) ? Kind::missing_root : Kind::missing_drive,
                             "\\",
                             shown_path(root),
                             {},
                             root_setting_};
        }
        return HostFailure{Kind::missing_folder, dos_folder(parts, i), shown_path(current),
                           windows_reason(error), i == 1 ? root_setting_ : DriveRootSetting{}};
      }
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return HostFailure{Kind::not_a_folder,
                           dos_folder(parts, i),
                           shown_path(current),
                           {},
                           i == 0 ? root_setting_ : DriveRootSetting{}};
      }
      current += L'\\';
      current += widen(parts[i]);
    }
    return HostFailure{Kind::call_failed, {}, shown_path(path), windows_reason(code)};
  });
  // A part of the path at fault is a folder that is not there, whatever the call said; with no
  // memory to find it out, the call's own status stands.
  const Kind kind = last_failure_.kind;
  if (kind == Kind::missing_root || kind == Kind::missing_folder || kind == Kind::not_a_folder) {
    return HostStatus::dos(dos_code::kPathNotFound);
  }
  return status_for_windows_error(code, call);
}

HostStatus WindowsFiles::fail_create_denied(std::uint32_t code, const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    const HostStatus denied = HostStatus::dos(dos_code::kAccessDenied);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return refuse(denied, HostFailure::Kind::a_folder, path);
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      return refuse(denied, HostFailure::Kind::read_only, path);
    }
  }
  return fail_call(code, WindowsFileCall::create, path);
}

HostStatus WindowsFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  last_failure_ = {};
  return without_throwing(last_failure_, [&] {
    std::wstring path;
    if (HostStatus status = host_path(dos_name, &path); !status.ok()) return status;
    reserve_slot();  // so that the handle is kept once it is open
    // A folder of that name fails here with access denied, as DOS denies it.
    HANDLE h = ::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (lookup_error(error)) return fail_lookup(error, WindowsFileCall::open, dos_name, path);
      const DWORD attributes = ::GetFileAttributesW(path.c_str());
      if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return refuse(HostStatus::dos(dos_code::kAccessDenied), HostFailure::Kind::a_folder, path);
      }
      return fail_call(error, WindowsFileCall::open, path);
    }
    OpenFile file{h, true, 0, {}, std::move(path)};
    if (!identify(h, &file.identity)) file.identity = {};
    *handle = add(std::move(file));
    return HostStatus::success();
  });
}

HostStatus WindowsFiles::create(std::string_view dos_name, HostHandle* handle) {
  last_failure_ = {};
  return without_throwing(last_failure_, [&] {
    std::wstring path;
    if (HostStatus status = host_path(dos_name, &path); !status.ok()) return status;
    reserve_slot();
    // Opened without emptying it, so that nothing changes before it is known not to be a file
    // that the run reads, nor a read-only one. A folder of that name fails here with access
    // denied, and so does a file with the read-only attribute, except where the file system
    // lets an administrator write it (wine run as root): that file is refused below.
    // No write sharing, from here until the close: a second run at the same time finds the
    // report held and changes nothing of it.
    HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = ::GetLastError();
      if (lookup_error(error)) return fail_lookup(error, WindowsFileCall::create, dos_name, path);
      if (error == ERROR_ACCESS_DENIED) return fail_create_denied(error, path);
      if (error == ERROR_SHARING_VIOLATION) {
        // Another run that writes the report holds it without write sharing, from before it
        // is emptied until it is closed.
        return refuse(status_for_windows_error(error, WindowsFileCall::create),
                      HostFailure::Kind::locked, path);
      }
      return fail_call(error, WindowsFileCall::create, path);
    }
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    OpenFile file{h, false, 0, {}, {}};
    if (existed) {
      if (!identify(h, &file.identity)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        return fail_call(error, WindowsFileCall::create, path);
      }
      BY_HANDLE_FILE_INFORMATION info;
      if (::GetFileInformationByHandle(h, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::CloseHandle(h);
        return refuse(HostStatus::dos(dos_code::kAccessDenied), HostFailure::Kind::read_only, path);
      }
      for (const OpenFile& other : files_) {
        if (other.handle != nullptr && other.reading && other.identity == file.identity) {
          ::CloseHandle(h);
          keep_failure(last_failure_, [&] {
            HostFailure failure{HostFailure::Kind::same_as_read, {}, shown_path(path)};
            failure.other = shown_path(other.path);
            return failure;
          });
          return HostStatus::dos(dos_code::kAccessDenied);
        }
      }
      if (!::SetEndOfFile(h)) {  // the position is 0: the file is emptied
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        return fail_call(error, WindowsFileCall::create, path);
      }
    }
    file.path = std::move(path);
    *handle = add(std::move(file));
    return HostStatus::success();
  });
}

HostStatus WindowsFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  last_failure_ = {};
  OpenFile* file = find(handle);
  *got = 0;
  if (file == nullptr || !file->reading) return HostStatus::dos(dos_code::kInvalidHandle);
  HostStatus status = read_at(handle, file->position, buffer, size, got, last_failure_);
  file->position += *got;
  return status;
}

HostStatus WindowsFiles::read_at(HostHandle handle, std::uint64_t offset, char* buffer,
                                 std::size_t size, std::size_t* got, HostFailure& failure) {
  OpenFile* file = find(handle);
  *got = 0;
  if (file == nullptr || !file->reading) return HostStatus::dos(dos_code::kInvalidHandle);
  // Every read names its offset, so the handle's own file pointer is never relied on, and
  // reads on one handle from several threads do not disturb one another.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  if (!::ReadFile(file->handle, buffer, static_cast<DWORD>(std::min(size, kMaxPiece)), &n, &at)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return HostStatus::success();
    keep_failure(failure, [&] {
      return HostFailure{
          HostFailure::Kind::call_failed, {}, shown_path(file->path), windows_reason(error)};
    });
    return status_for_windows_error(error, WindowsFileCall::read);
  }
  *got = n;
  return HostStatus::success();
}

HostStatus WindowsFiles::size(HostHandle handle, std::uint64_t* bytes) {
  last_failure_ = {};
  OpenFile* file = find(handle);
  if (file == nullptr) return HostStatus::dos(dos_code::kInvalidHandle);
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(file->handle, &length)) {
    return fail_call(::GetLastError(), WindowsFileCall::read, file->path);
  }
  *bytes = static_cast<std::uint64_t>(length.QuadPart);
  return HostStatus::success();
}

HostStatus WindowsFiles::write(HostHandle handle, const char* data, std::size_t size,
                               std::size_t* put) {
  last_failure_ = {};
  OpenFile* file = find(handle);
  *put = 0;
  if (file == nullptr || file->reading) return HostStatus::dos(dos_code::kInvalidHandle);
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min(size - done, kMaxPiece));
    if (!::WriteFile(file->handle, data + done, piece, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      *put = done;
      const HostStatus status = fail_call(error, WindowsFileCall::write, file->path);
      // A full disk takes fewer bytes, and the record says why.
      return write_finds_disk_full(error) ? HostStatus::success() : status;
    }
    if (n == 0) break;
    done += n;
  }
  *put = done;
  return HostStatus::success();
}

HostStatus WindowsFiles::close(HostHandle handle) {
  last_failure_ = {};
  OpenFile* file = find(handle);
  if (file == nullptr) return HostStatus::dos(dos_code::kInvalidHandle);
  // The handle is given up whatever CloseHandle says; its path is kept for the record.
  OpenFile closed = std::move(*file);
  *file = OpenFile{};
  if (!::CloseHandle(closed.handle)) {
    return fail_call(::GetLastError(), WindowsFileCall::close, closed.path);
  }
  return HostStatus::success();
}

}  // namespace actrep
