#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "host/retry.h"

namespace actrep {
namespace {

// A host call that runs out of memory reports it as DOS does; nothing is thrown.
template <typename Call>
HostStatus without_throwing(Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return HostStatus::dos(dos_code::kInsufficientMemory);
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

struct CloseDirectory {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

// Finds the entry of `dir` that the upper-cased `part` names. Returns 0 and sets `*found`, or
// returns the errno of the failure (ENOENT when no entry matches).
int find_entry(const std::string& dir, const std::string& part, std::string* found) {
  struct stat st;
  if (::lstat(join(dir, part).c_str(), &st) == 0) {
    *found = part;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const std::unique_ptr<DIR, CloseDirectory> stream(::opendir(dir.c_str()));
  if (stream == nullptr) return errno;
  bool any = false;
  while (const dirent* entry = ::readdir(stream.get())) {
    std::string_view name = entry->d_name;
    if (same_but_case(name, part) && (!any || name < *found)) {
      *found = name;
      any = true;
    }
  }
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

HostStatus close_with(int fd, HostStatus status) {
  ::close(fd);
  return status;
}

}  // namespace

HostStatus status_for_errno(int err, FileDirection direction) {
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
      return HostStatus::critical(direction == FileDirection::reading ? critical_code::kReadFault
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
    if (err != 0) return status_for_errno(err, FileDirection::reading);
    current = join(current, found);
    struct stat st;
    if (!last && ::stat(current.c_str(), &st) != 0 && errno == ENOENT) {
      // A symbolic link that leads nowhere: nothing under it exists.
      return HostStatus::dos(dos_code::kFileNotFound);
    }
  }
  *path = std::move(current);
  *exists = true;
  return HostStatus::success();
}

HostStatus PosixFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  return without_throwing([&] {
    std::string path;
    bool exists = false;
    if (HostStatus status = resolve(dos_name, &path, &exists); !status.ok()) return status;
    if (!exists) return HostStatus::dos(dos_code::kFileNotFound);
    reading_.reserve(reading_.size() + 1);  // so that the handle is kept once it is open
    const int fd =
        retry_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) return status_for_errno(errno, FileDirection::reading);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      // A directory is no file to read: DOS denies access to it.
      return close_with(fd, HostStatus::dos(dos_code::kAccessDenied));
    }
    reading_.push_back(fd);
    *handle = fd;
    return HostStatus::success();
  });
}

bool PosixFiles::open_for_reading(const struct stat& file) const {
  return std::any_of(reading_.begin(), reading_.end(), [&](int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
  });
}

HostStatus PosixFiles::create(std::string_view dos_name, HostHandle* handle) {
  return without_throwing([&] {
    std::string path;
    bool exists = false;
    if (HostStatus status = resolve(dos_name, &path, &exists); !status.ok()) {
      // Where the file's directory is a link that leads nowhere, the path does not exist.
      if (status == HostStatus::dos(dos_code::kFileNotFound)) {
        return HostStatus::dos(dos_code::kPathNotFound);
      }
      return status;
    }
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
    // Root may write anywhere, so whoever may write in the file's directory could make a link
    // there lead root's writes to any file: as root, a symbolic link at the name is not
    // followed, and a file with another hard link is refused.
    const bool as_root = ::geteuid() == 0;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (as_root ? O_NOFOLLOW : 0);
    // The file is not emptied on opening: it may turn out to be one that must not change.
    bool created = !exists;
    int fd = retry_interrupted(
        [&] { return ::open(path.c_str(), flags | (created ? O_EXCL : 0), 0666); });
    if (fd < 0 && errno == EEXIST && created) {  // made by someone else meanwhile
      created = false;
      fd = retry_interrupted([&] { return ::open(path.c_str(), flags, 0666); });
    }
    if (fd < 0) {
      if (errno == ENOENT) return HostStatus::dos(dos_code::kPathNotFound);
      if (errno == ELOOP && as_root) return HostStatus::dos(dos_code::kAccessDenied);
      return status_for_errno(errno, FileDirection::writing);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
      return close_with(fd, status_for_errno(errno, FileDirection::writing));
    if (as_root && st.st_nlink > 1) return close_with(fd, HostStatus::dos(dos_code::kAccessDenied));
    // A file that is open for reading, such as the log behind a link, is not emptied: DOS
    // denies access to it.
    if (open_for_reading(st)) return close_with(fd, HostStatus::dos(dos_code::kAccessDenied));
    if (created && (st.st_mode & S_IWUSR) == 0) {
      // A strict umask took every write bit: a file created with normal attributes is not
      // read-only, or the next run could not write it. (Where the file system keeps no such
      // bits, nothing is lost by a failure.)
      ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    }
    if (!created && S_ISREG(st.st_mode) &&
        retry_interrupted([&] { return ::ftruncate(fd, 0); }) != 0) {
      return close_with(fd, status_for_errno(errno, FileDirection::writing));
    }
    *handle = fd;
    return HostStatus::success();
  });
}

HostStatus PosixFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  const ssize_t n = retry_interrupted([&] { return ::read(handle, buffer, size); });
  if (n < 0) {
    *got = 0;
    return status_for_errno(errno, FileDirection::reading);
  }
  *got = static_cast<std::size_t>(n);
  return HostStatus::success();
}

HostStatus PosixFiles::write(HostHandle handle, const char* data, std::size_t size,
                             std::size_t* put) {
  // One DOS write: the host may take the bytes in several pieces, but a full disk (or a file
  // that reached the size limit) ends the write with what it took, as DOS reports it.
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = retry_interrupted([&] { return ::write(handle, data + done, size - done); });
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) break;
    if (n < 0) {
      *put = done;
      return status_for_errno(errno, FileDirection::writing);
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *put = done;
  return HostStatus::success();
}

HostStatus PosixFiles::close(HostHandle handle) {
  reading_.erase(std::remove(reading_.begin(), reading_.end(), handle), reading_.end());
  // The descriptor is gone after close() whatever it returns; EINTR is no failure then.
  if (::close(handle) != 0 && errno != EINTR) {
    return status_for_errno(errno, FileDirection::writing);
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
  const ssize_t n =
      retry_interrupted([&] { return ::pread(handle, buffer, size, static_cast<off_t>(offset)); });
  if (n < 0) return status_for_errno(errno, FileDirection::reading);
  *got = static_cast<std::size_t>(n);
  return HostStatus::success();
}

HostStatus PosixFiles::size(HostHandle handle, std::uint64_t* bytes) {
  struct stat st;
  if (retry_interrupted([&] { return ::fstat(handle, &st); }) != 0) {
    return status_for_errno(errno, FileDirection::reading);
  }
  *bytes = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
  return HostStatus::success();
}

}  // namespace actrep
