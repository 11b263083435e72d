#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

namespace actrep {
namespace {

enum class Direction { reading, writing };

// What an errno of a failed call means in DOS terms.
HostStatus status_for_errno(int err, Direction direction) {
  switch (err) {
    case ENOENT:
      return HostStatus::dos(dos_code::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return HostStatus::dos(dos_code::kPathNotFound);
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOSPC:  // no room for a new directory entry
    case EDQUOT:
      return HostStatus::dos(dos_code::kAccessDenied);
    case EMFILE:
    case ENFILE:
      return HostStatus::dos(dos_code::kTooManyOpenFiles);
    case ENOMEM:
      return HostStatus::dos(dos_code::kInsufficientMemory);
    case EROFS:
      return HostStatus::critical(critical_code::kWriteProtected);
    case EIO:
      return HostStatus::critical(direction == Direction::reading ? critical_code::kReadFault
                                                                  : critical_code::kWriteFault);
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
    case EDEADLK:
    case ENOLCK:
      return HostStatus::dos(dos_code::kSharingViolation);
    default:
      return HostStatus::dos(dos_code::kGeneralFailure);
  }
}

bool same_but_case(std::string_view entry, std::string_view dos_part) {
  if (entry.size() != dos_part.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    char c = entry[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != dos_part[i]) return false;
  }
  return true;
}

std::string join(const std::string& dir, std::string_view name) {
  std::string path = dir;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Finds the entry of `dir` that the upper-cased `part` names. Returns 0 and sets `*found`, or
// returns the errno of the failure (ENOENT when no entry matches).
int find_entry(const std::string& dir, const std::string& part, std::string* found) {
  struct stat st;
  if (::lstat(join(dir, part).c_str(), &st) == 0) {
    *found = part;
    return 0;
  }
  if (errno != ENOENT) return errno;
  DIR* stream = ::opendir(dir.c_str());
  if (stream == nullptr) return errno;
  bool any = false;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    std::string_view name = entry->d_name;
    if (same_but_case(name, part) && (!any || name < *found)) {
      *found = name;
      any = true;
    }
  }
  ::closedir(stream);
  return any ? 0 : ENOENT;
}

std::vector<std::string> split_dos_name(std::string_view dos_name) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dos_name.size(); ++i) {
    if (i == dos_name.size() || dos_name[i] == '\\' || dos_name[i] == '/') {
      if (i > start) parts.emplace_back(dos_name.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

PosixFiles::PosixFiles(std::string root) : root_(root.empty() ? "/" : std::move(root)) {}

HostStatus PosixFiles::resolve(std::string_view dos_name, std::string* path, bool* exists) const {
  std::vector<std::string> parts = split_dos_name(dos_name);
  // "." and ".." are taken as DOS takes them, by name; the root has no parent.
  std::vector<std::string> kept;
  for (std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(std::move(part));
  }
  if (kept.empty()) return HostStatus::dos(dos_code::kPathNotFound);

  std::string current = root_;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const bool last = i + 1 == kept.size();
    std::string found;
    const int err = find_entry(current, kept[i], &found);
    if (err == ENOENT && last) {
      *path = join(current, kept[i]);
      *exists = false;
      return HostStatus::success();
    }
    if (err == ENOENT) return HostStatus::dos(dos_code::kPathNotFound);
    if (err != 0) return status_for_errno(err, Direction::reading);
    current = join(current, found);
  }
  *path = std::move(current);
  *exists = true;
  return HostStatus::success();
}

HostStatus PosixFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  std::string path;
  bool exists = false;
  if (HostStatus status = resolve(dos_name, &path, &exists); !status.ok()) return status;
  if (!exists) return HostStatus::dos(dos_code::kFileNotFound);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return status_for_errno(errno, Direction::reading);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // A directory is no file to read: DOS denies access to it.
    ::close(fd);
    return HostStatus::dos(dos_code::kAccessDenied);
  }
  *handle = fd;
  return HostStatus::success();
}

HostStatus PosixFiles::create(std::string_view dos_name, HostHandle* handle) {
  std::string path;
  bool exists = false;
  if (HostStatus status = resolve(dos_name, &path, &exists); !status.ok()) return status;
  if (exists) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      // A directory of that name, or a file that nobody may write, is read-only in the DOS
      // sense: the create is refused and the file keeps its content, also for root.
      if (S_ISDIR(st.st_mode) || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return HostStatus::dos(dos_code::kAccessDenied);
      }
    }
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return HostStatus::dos(dos_code::kPathNotFound);
    return status_for_errno(errno, Direction::writing);
  }
  *handle = fd;
  return HostStatus::success();
}

HostStatus PosixFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  ssize_t n;
  do {
    n = ::read(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *got = 0;
    return status_for_errno(errno, Direction::reading);
  }
  *got = static_cast<std::size_t>(n);
  return HostStatus::success();
}

HostStatus PosixFiles::write(HostHandle handle, const char* data, std::size_t size,
                             std::size_t* put) {
  // One DOS write: the host may take the bytes in several pieces, but a full disk ends the
  // write with what it took, as DOS reports it.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(handle, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
    if (n < 0) {
      *put = done;
      return status_for_errno(errno, Direction::writing);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *put = done;
  return HostStatus::success();
}

HostStatus PosixFiles::close(HostHandle handle) {
  // The descriptor is gone after close() whatever it returns; EINTR is no failure then.
  if (::close(handle) != 0 && errno != EINTR) {
    return status_for_errno(errno, Direction::writing);
  }
  return HostStatus::success();
}

HostStatus PosixFiles::read_at(HostHandle handle, std::uint64_t offset, char* buffer,
                               std::size_t size, std::size_t* got) {
  *got = 0;
  // An offset beyond what off_t holds lies past the end of any file.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return HostStatus::success();
  }
  ssize_t n;
  do {
    n = ::pread(handle, buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return status_for_errno(errno, Direction::reading);
  *got = static_cast<std::size_t>(n);
  return HostStatus::success();
}

HostStatus PosixFiles::size(HostHandle handle, std::uint64_t* bytes) {
  struct stat st;
  int result;
  do {
    result = ::fstat(handle, &st);
  } while (result != 0 && errno == EINTR);
  if (result != 0) return status_for_errno(errno, Direction::reading);
  *bytes = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return HostStatus::success();
}

}  // namespace actrep
