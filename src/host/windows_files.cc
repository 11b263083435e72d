#include "host/windows_files.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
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

bool disk_full(DWORD code) {
  return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL || code == kDiskQuotaExceeded ||
         code == ERROR_FILE_TOO_LARGE;
}

}  // namespace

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

WindowsFiles::WindowsFiles(std::string_view root) {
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

HostHandle WindowsFiles::add(const OpenFile& file) {
  const auto free = std::find_if(files_.begin(), files_.end(),
                                 [](const OpenFile& f) { return f.handle == nullptr; });
  if (free != files_.end()) {
    *free = file;
    return static_cast<HostHandle>(free - files_.begin());
  }
  files_.push_back(file);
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

HostStatus WindowsFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  return without_throwing([&] {
    std::wstring path;
    if (HostStatus status = host_path(dos_name, &path); !status.ok()) return status;
    reserve_slot();  // so that the handle is kept once it is open
    // A folder of that name fails here with access denied, as DOS denies it.
    HANDLE h = ::CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      return status_for_windows_error(::GetLastError(), WindowsFileCall::open);
    }
    OpenFile file{h, true, 0, {}};
    if (!identify(h, &file.identity)) file.identity = {};
    *handle = add(file);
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
      if (error == ERROR_SHARING_VIOLATION) {
        keep_failure(last_failure_, [] {
          return HostFailure{HostFailure::Kind::call_failed,
                             {},
                             {},
                             "another program has it open, such as another run that is "
                             "writing it"};
        });
      }
      return status_for_windows_error(error, WindowsFileCall::create);
    }
    const bool existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
    OpenFile file{h, false, 0, {}};
    if (existed) {
      if (!identify(h, &file.identity)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        return status_for_windows_error(error, WindowsFileCall::create);
      }
      BY_HANDLE_FILE_INFORMATION info;
      if (::GetFileInformationByHandle(h, &info) &&
          (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        ::CloseHandle(h);
        return HostStatus::dos(dos_code::kAccessDenied);
      }
      for (const OpenFile& other : files_) {
        if (other.handle != nullptr && other.reading && other.identity == file.identity) {
          ::CloseHandle(h);
          return HostStatus::dos(dos_code::kAccessDenied);
        }
      }
      if (!::SetEndOfFile(h)) {  // the position is 0: the file is emptied
        const DWORD error = ::GetLastError();
        ::CloseHandle(h);
        return status_for_windows_error(error, WindowsFileCall::create);
      }
    }
    *handle = add(file);
    return HostStatus::success();
  });
}

HostStatus WindowsFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  OpenFile* file = find(handle);
  *got = 0;
  if (file == nullptr || !file->reading) return HostStatus::dos(dos_code::kInvalidHandle);
  HostFailure none;
  HostStatus status = read_at(handle, file->position, buffer, size, got, none);
  file->position += *got;
  return status;
}

// Like every call of this host, it keeps no record of a failure: `failure` stays as it is.
HostStatus WindowsFiles::read_at(HostHandle handle, std::uint64_t offset, char* buffer,
                                 std::size_t size, std::size_t* got, HostFailure&) {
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
    return status_for_windows_error(error, WindowsFileCall::read);
  }
  *got = n;
  return HostStatus::success();
}

HostStatus WindowsFiles::size(HostHandle handle, std::uint64_t* bytes) {
  OpenFile* file = find(handle);
  if (file == nullptr) return HostStatus::dos(dos_code::kInvalidHandle);
  LARGE_INTEGER length;
  if (!::GetFileSizeEx(file->handle, &length)) {
    return status_for_windows_error(::GetLastError(), WindowsFileCall::read);
  }
  *bytes = static_cast<std::uint64_t>(length.QuadPart);
  return HostStatus::success();
}

HostStatus WindowsFiles::write(HostHandle handle, const char* data, std::size_t size,
                               std::size_t* put) {
  OpenFile* file = find(handle);
  *put = 0;
  if (file == nullptr || file->reading) return HostStatus::dos(dos_code::kInvalidHandle);
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min(size - done, kMaxPiece));
    if (!::WriteFile(file->handle, data + done, piece, &n, nullptr)) {
      const DWORD error = ::GetLastError();
      if (disk_full(error)) break;
      *put = done;
      return status_for_windows_error(error, WindowsFileCall::write);
    }
    if (n == 0) break;
    done += n;
  }
  *put = done;
  return HostStatus::success();
}

HostStatus WindowsFiles::close(HostHandle handle) {
  OpenFile* file = find(handle);
  if (file == nullptr) return HostStatus::dos(dos_code::kInvalidHandle);
  HANDLE h = file->handle;
  *file = OpenFile{};  // the handle is given up whatever CloseHandle says
  if (!::CloseHandle(h)) return status_for_windows_error(::GetLastError(), WindowsFileCall::close);
  return HostStatus::success();
}

}  // namespace actrep
