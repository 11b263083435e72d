#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

HostStatus PosixFiles::fail(HostStatus status, HostFailure failure) const {
  last_failure_ = std::move(failure);
  return status;
}

HostStatus PosixFiles::fail_call(int err, bool writing, std::string path) const {
  return fail(status_for_errno(err, writing ? Direction::writing : Direction::reading),
              {HostFailure::Kind::call_failed, {}, std::move(path), std::strerror(err)});
}

HostStatus PosixFiles::fail_lookup(int err, const std::vector<std::string>& parts, std::size_t i,
                                   const std::string& dir) const {
  using Kind = HostFailure::Kind;
  std::string folder;  // the DOS name of `dir`
  for (std::size_t k = 0; k < i; ++k) folder += '\\' + parts[k];
  if (folder.empty()) folder = '\\';
  const HostStatus path_not_found = HostStatus::dos(dos_code::kPathNotFound);
  struct stat st;
  if (i == 0 && (err == ENOENT || err == ENOTDIR)) {
    // Nothing of the name is found when the root itself is wrong: say so rather than blame
    // the name's first folder.
    if (::stat(dir.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      return fail(path_not_found, {Kind::missing_root, "\\", dir, std::strerror(ENOENT)});
    }
  }
  if (err == ENOENT) {
    const std::string missing = (i == 0 ? std::string() : folder) + '\\' + parts[i];
    return fail(path_not_found,
                {Kind::missing_folder, missing, join(dir, parts[i]), std::strerror(err)});
  }
  if (err == ENOTDIR) return fail(path_not_found, {Kind::not_a_folder, folder, dir, {}});
  return fail_call(err, false, join(dir, parts[i]));
}

std::string PosixFiles::path_of(HostHandle handle) const {
  auto it = paths_.find(handle);
  return it == paths_.end() ? std::string() : it->second;
}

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
    if (err != 0) return fail_lookup(err, kept, i, current);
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
  if (!exists) return fail_call(ENOENT, false, path);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail_call(errno, false, path);
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // A directory is no file to read: DOS denies access to it.
    ::close(fd);
    return fail(HostStatus::dos(dos_code::kAccessDenied),
                {HostFailure::Kind::call_failed, {}, path, "it is a folder, not a file"});
  }
  *handle = fd;
  paths_[fd] = path;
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
        return fail(HostStatus::dos(dos_code::kAccessDenied),
                    {HostFailure::Kind::call_failed,
                     {},
                     path,
                     S_ISDIR(st.st_mode) ? "it is a folder, not a file"
                                         : "it is read-only: no one may write it"});
      }
    }
  }
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int err = errno;
    const HostStatus status = fail_call(err, true, path);
    return err == ENOENT ? HostStatus::dos(dos_code::kPathNotFound) : status;
  }
  *handle = fd;
  paths_[fd] = path;
  return HostStatus::success();
}

HostStatus PosixFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  ssize_t n;
  do {
    n = ::read(handle, buffer, size);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    *got = 0;
    return fail_call(errno, false, path_of(handle));
  }
  *got = static_cast<std::size_t>(n);
  return HostStatus::success();
}

HostStatus PosixFiles::write(HostHandle handle, const char* data, std::size_t size,
                             std::size_t* put) {
  // One DOS write: the host may take the bytes in several pieces, but a full disk ends the
  // write with what it took, as DOS reports it.
  std::size_t done = 0;
  int full = ENOSPC;  // why the write took fewer bytes, when it did
  while (done < size) {
    const ssize_t n = ::write(handle, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
      full = errno;
      break;
    }
    if (n < 0) {
      *put = done;
      return fail_call(errno, true, path_of(handle));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *put = done;
  if (done < size) {
    fail(HostStatus::success(), {HostFailure::Kind::call_failed,
                                 {},
                                 path_of(handle),
                                 full == ENOSPC ? "the disk is full" : std::strerror(full)});
  }
  return HostStatus::success();
}

HostStatus PosixFiles::close(HostHandle handle) {
  // The descriptor is gone after close() whatever it returns; EINTR is no failure then.
  const std::string path = path_of(handle);
  paths_.erase(handle);
  if (::close(handle) != 0 && errno != EINTR) return fail_call(errno, true, path);
  return HostStatus::success();
}

}  // namespace actrep
