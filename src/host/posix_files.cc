#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "host/posix_retry.h"

namespace actrep {
namespace {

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
// returns the errno of the failure (ENOENT when no entry matches), with `*unlisted` set when
// the failure is that `dir` may be searched but not listed.
int find_entry(const std::string& dir, const std::string& part, std::string* found,
               bool* unlisted) {
  *unlisted = false;
  struct stat st;
  if (::lstat(join(dir, part).c_str(), &st) == 0) {
    *found = part;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const std::unique_ptr<DIR, CloseDirectory> stream(::opendir(dir.c_str()));
  if (stream == nullptr) {
    *unlisted = errno == EACCES || errno == EPERM;
    return errno;
  }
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

// Where a name was not found at the host path `path` under `root`: the first folder on its
// way that was taken among names differing from it only in case, and another of those names
// beside it, so that the sysop learns which one was looked in. Nothing when there is none (or
// a folder cannot be listed). Listing is left to this failing path: a run that finds its files
// pays nothing for it.
std::pair<std::string, std::string> case_twin(const std::string& root, const std::string& path) {
  std::string dir = root;
  std::size_t start = root.size();
  while (start < path.size() && path[start] == '/') ++start;
  for (std::size_t end; (end = path.find('/', start)) != std::string::npos; start = end + 1) {
    const std::string name = path.substr(start, end - start);
    std::string upper = name;
    for (char& c : upper) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    const std::unique_ptr<DIR, CloseDirectory> stream(::opendir(dir.c_str()));
    if (stream == nullptr) return {};
    while (const dirent* entry = ::readdir(stream.get())) {
      const std::string_view other = entry->d_name;
      if (other != name && same_but_case(other, upper)) {
        return {join(dir, name), join(dir, other)};
      }
    }
    dir = join(dir, name);
  }
  return {};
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

// The DOS name of the folder that the first `count` parts of a name make: "\WC30\DISP", or
// "\" for the root.
std::string dos_folder(const std::vector<std::string>& parts, std::size_t count) {
  std::string folder;
  for (std::size_t k = 0; k < count; ++k) folder.append(1, '\\').append(parts[k]);
  if (folder.empty()) folder.assign(1, '\\');
  return folder;
}

// The account `uid`, with its name where the host knows one.
HostAccount account(uid_t uid) {
  std::vector<char> buffer(1024);
  passwd entry;
  passwd* found = nullptr;
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  return {found != nullptr ? std::string(found->pw_name) : std::string(), uid};
}

// The folder that holds the host file `path`.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Takes the lock that a run holds on its report while it writes it: exclusive, on the whole
// file, and advisory, so that only another run of actrep (or a program that asks the same way)
// is kept out. It belongs to the open file, not to the process, and the kernel drops it when
// the descriptor closes, also when the process dies: a killed run never blocks the next one.
// Returns 0, or the errno of the failure (EAGAIN or EWOULDBLOCK when another holds it).
int lock_for_writing(int fd) {
#ifdef F_OFD_SETLK
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end, however far it grows
  if (retry_interrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &whole); }) == 0) return 0;
#else
  if (retry_interrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) return 0;
#endif
  return errno;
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

PosixFiles::PosixFiles(std::string root, DriveRootSetting setting)
    : root_(root.empty() ? "/" : std::move(root)), root_setting_(std::move(setting)) {
  if (root_.front() != '/') {
    // Without a current directory (removed, or not searchable) the root stays relative.
    std::vector<char> here(4096);
    while (::getcwd(here.data(), here.size()) == nullptr && errno == ERANGE &&
           here.size() < (1u << 20)) {
      here.resize(here.size() * 2);
    }
    if (here[0] == '/') root_ = join(here.data(), root_);
  }
}

void PosixFiles::note_root_setting() {
  keep_failure(last_failure_, [&] {
    HostFailure noted = last_failure_;
    noted.root_setting = root_setting_;
    return noted;
  });
}

std::string_view PosixFiles::path_of(HostHandle handle) const {
  for (const OpenFile& file : open_) {
    if (file.handle == handle) return file.path;
  }
  return {};
}

HostStatus PosixFiles::fail_call(int err, FileDirection direction, std::string_view path) {
  keep_failure(last_failure_, [&] {
    return HostFailure{HostFailure::Kind::call_failed, {}, std::string(path), std::strerror(err)};
  });
  return status_for_errno(err, direction);
}

HostStatus PosixFiles::refuse(HostStatus status, HostFailure::Kind kind, std::string_view path) {
  keep_failure(last_failure_, [&] { return HostFailure{kind, {}, std::string(path)}; });
  return status;
}

HostStatus PosixFiles::fail_lookup(int err, const std::vector<std::string>& parts, std::size_t i,
                                   const std::string& dir) {
  using Kind = HostFailure::Kind;
  const HostStatus path_not_found = HostStatus::dos(dos_code::kPathNotFound);
  if (i == 0 && (err == ENOENT || err == ENOTDIR)) {
    // Nothing of the name is found when the root itself is wrong: say so rather than blame
    // the name's first folder.
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      keep_failure(last_failure_, [&] {
        return HostFailure{Kind::missing_root, "\\", dir, std::strerror(ENOENT)};
      });
      note_root_setting();
      return path_not_found;
    }
  }
  if (err == ENOENT) {
    keep_failure(last_failure_, [&] {
      HostFailure failure{Kind::missing_folder, dos_folder(parts, i + 1), join(dir, parts[i]),
                          std::strerror(err)};
      std::tie(failure.case_taken, failure.case_other) = case_twin(root_, failure.path);
      return failure;
    });
    if (i == 0) note_root_setting();
    return path_not_found;
  }
  if (err == ENOTDIR) {
    keep_failure(last_failure_, [&] {
      return HostFailure{Kind::not_a_folder, dos_folder(parts, i), dir, {}};
    });
    if (i == 0) note_root_setting();
    return path_not_found;
  }
  return fail_call(err, FileDirection::reading, join(dir, parts[i]));
}

HostStatus PosixFiles::resolve(std::string_view dos_name, std::string* path, bool* exists) {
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
    bool unlisted = false;
    const int err = find_entry(current, kept[i], &found, &unlisted);
    if (err == ENOENT && last) {
      *path = join(current, kept[i]);
      *exists = false;
      return HostStatus::success();
    }
    if (unlisted) {
      // The name as given is not there, and the folder cannot be read for it in another case:
      // the fault is the folder's, not that of a file that may well be there.
      keep_failure(last_failure_, [&] {
        return HostFailure{HostFailure::Kind::unlisted_folder, dos_folder(kept, i), current,
                           std::strerror(err)};
      });
      return status_for_errno(err, FileDirection::reading);
    }
    if (err != 0) return fail_lookup(err, kept, i, current);
    current = join(current, found);
    struct stat st;
    if (!last && ::stat(current.c_str(), &st) != 0 && errno == ENOENT) {
      // A symbolic link that leads nowhere: nothing under it exists.
      keep_failure(last_failure_, [&] {
        return HostFailure{HostFailure::Kind::broken_link, dos_folder(kept, i + 1), current,
                           std::strerror(ENOENT)};
      });
      return HostStatus::dos(dos_code::kFileNotFound);
    }
  }
  *path = std::move(current);
  *exists = true;
  return HostStatus::success();
}

HostStatus PosixFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  last_failure_ = {};
  return without_throwing(last_failure_, [&] {
    std::string path;
    bool exists = false;
    if (HostStatus status = resolve(dos_name, &path, &exists); !status.ok()) return status;
    if (!exists) {
      const HostStatus status = fail_call(ENOENT, FileDirection::reading, path);
      keep_failure(last_failure_, [&] {
        HostFailure failure = last_failure_;
        std::tie(failure.case_taken, failure.case_other) = case_twin(root_, path);
        return failure;
      });
      return status;
    }
    open_.reserve(open_.size() + 1);  // so that the handle is kept once it is open
    const int fd =
        retry_interrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd < 0) return fail_call(errno, FileDirection::reading, path);
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || S_ISDIR(st.st_mode)) {
      // A directory is no file to read (nor one that cannot be told from one): DOS denies
      // access to it.
      const int err = errno;
      return close_with(fd, known ? refuse(HostStatus::dos(dos_code::kAccessDenied),
                                           HostFailure::Kind::a_folder, path)
                                  : fail_call(err, FileDirection::reading, path));
    }
    open_.push_back({fd, true, std::move(path)});
    *handle = fd;
    return HostStatus::success();
  });
}

const PosixFiles::OpenFile* PosixFiles::file_open_for_reading(const struct stat& file) const {
  for (const OpenFile& open : open_) {
    struct stat st;
    if (open.reading && ::fstat(open.handle, &st) == 0 && st.st_dev == file.st_dev &&
        st.st_ino == file.st_ino) {
      return &open;
    }
  }
  return nullptr;
}

HostStatus PosixFiles::create(std::string_view dos_name, HostHandle* handle) {
  last_failure_ = {};
  return without_throwing(last_failure_, [&] {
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
        if (S_ISDIR(st.st_mode)) {
          return refuse(HostStatus::dos(dos_code::kAccessDenied), HostFailure::Kind::a_folder,
                        path);
        }
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
          return refuse(HostStatus::dos(dos_code::kAccessDenied), HostFailure::Kind::read_only,
                        path);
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
    open_.reserve(open_.size() + 1);  // so that the handle is kept once it is open
    int fd = retry_interrupted(
        [&] { return ::open(path.c_str(), flags | (created ? O_EXCL : 0), 0666); });
    if (fd < 0 && errno == EEXIST && created) {  // made by someone else meanwhile
      created = false;
      fd = retry_interrupted([&] { return ::open(path.c_str(), flags, 0666); });
    }
    if (fd < 0) {
      const int err = errno;
      if (err == ELOOP && as_root) {
        return refuse(HostStatus::dos(dos_code::kAccessDenied), HostFailure::Kind::symbolic_link,
                      path);
      }
      struct stat st;
      if ((err == EACCES || err == EPERM) && !created && ::stat(path.c_str(), &st) == 0 &&
          st.st_uid != ::geteuid()) {
        // Most often a report that a run by hand as another account (root) left behind: say
        // whose it is, so that the sysop knows whose it must become.
        keep_failure(last_failure_, [&] {
          HostFailure failure{HostFailure::Kind::other_owner, {}, path, std::strerror(err)};
          failure.owner = account(st.st_uid);
          failure.runner = account(::geteuid());
          return failure;
        });
        return status_for_errno(err, FileDirection::writing);
      }
      const HostStatus status = fail_call(err, FileDirection::writing, path);
      return err == ENOENT ? HostStatus::dos(dos_code::kPathNotFound) : status;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      return close_with(fd, fail_call(err, FileDirection::writing, path));
    }
    if (as_root && st.st_nlink > 1) {
      return close_with(fd, refuse(HostStatus::dos(dos_code::kAccessDenied),
                                   HostFailure::Kind::hard_links, path));
    }
    // A file that is open for reading, such as the log behind a link, is not emptied: DOS
    // denies access to it.
    if (const OpenFile* being_read = file_open_for_reading(st)) {
      keep_failure(last_failure_, [&] {
        HostFailure failure{HostFailure::Kind::same_as_read, {}, path};
        failure.other = being_read->path;
        return failure;
      });
      return close_with(fd, HostStatus::dos(dos_code::kAccessDenied));
    }
    if (const int err = lock_for_writing(fd); err != 0) {
      if (err == EAGAIN || err == EWOULDBLOCK || err == EACCES) {
        // Another run writes the report now: this one changes nothing of it.
        return close_with(
            fd, refuse(HostStatus::dos(dos_code::kLockViolation), HostFailure::Kind::locked, path));
      }
      // A file system that keeps no locks (some network ones), or a device: the run writes
      // as it did before locks were taken, rather than never.
    }
    if (created && as_root) {
      // A report that root creates takes the owner and group of its folder, whose account
      // could replace the file anyway: a first run by hand as root then leaves no file that
      // the board's own account may not write. (Where the file system keeps no owners, the
      // file stays as it was made.)
      struct stat folder;
      if (::stat(folder_of(path).c_str(), &folder) == 0 &&
          (folder.st_uid != st.st_uid || folder.st_gid != st.st_gid)) {
        [[maybe_unused]] const int changed = ::fchown(fd, folder.st_uid, folder.st_gid);
      }
    }
    if (created && (st.st_mode & S_IWUSR) == 0) {
      // A strict umask took every write bit: a file created with normal attributes is not
      // read-only, or the next run could not write it. (Where the file system keeps no such
      // bits, nothing is lost by a failure.)
      ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR);
    }
    if (!created && S_ISREG(st.st_mode) &&
        retry_interrupted([&] { return ::ftruncate(fd, 0); }) != 0) {
      const int err = errno;
      return close_with(fd, fail_call(err, FileDirection::writing, path));
    }
    open_.push_back({fd, false, std::move(path)});
    *handle = fd;
    return HostStatus::success();
  });
}

HostStatus PosixFiles::read(HostHandle handle, char* buffer, std::size_t size, std::size_t* got) {
  last_failure_ = {};
  const ssize_t n = retry_interrupted([&] { return ::read(handle, buffer, size); });
  if (n < 0) {
    *got = 0;
    return fail_call(errno, FileDirection::reading, path_of(handle));
  }
  *got = static_cast<std::size_t>(n);
  return HostStatus::success();
}

HostStatus PosixFiles::write(HostHandle handle, const char* data, std::size_t size,
                             std::size_t* put) {
  last_failure_ = {};
  // One DOS write: the host may take the bytes in several pieces, but a full disk (or a file
  // that reached the size limit) ends the write with what it took, as DOS reports it.
  std::size_t done = 0;
  int full = ENOSPC;  // why the write took fewer bytes, when it did
  while (done < size) {
    const ssize_t n = retry_interrupted([&] { return ::write(handle, data + done, size - done); });
    if (n < 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) {
      full = errno;
      break;
    }
    if (n < 0) {
      *put = done;
      return fail_call(errno, FileDirection::writing, path_of(handle));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  *put = done;
  if (done < size) {
    // A full disk needs no words of the host's: the error of a short write says it.
    keep_failure(last_failure_, [&] {
      return HostFailure{HostFailure::Kind::call_failed,
                         {},
                         std::string(path_of(handle)),
                         full == ENOSPC ? std::string() : std::strerror(full)};
    });
  }
  return HostStatus::success();
}

HostStatus PosixFiles::close(HostHandle handle) {
  last_failure_ = {};
  // The descriptor is gone after close() whatever it returns; EINTR is no failure then.
  HostStatus status = HostStatus::success();
  if (::close(handle) != 0 && errno != EINTR) {
    status = fail_call(errno, FileDirection::writing, path_of(handle));
  }
  open_.erase(std::remove_if(open_.begin(), open_.end(),
                             [&](const OpenFile& file) { return file.handle == handle; }),
              open_.end());
  return status;
}

// Positioned reads come from the scan's threads at once: each keeps its failure in the caller's
// record, not in the one that the calls of the run's own thread share. (The table of open files
// does not change while the scan reads, and glibc's strerror is safe on several threads.)
HostStatus PosixFiles::read_at(HostHandle handle, std::uint64_t offset, char* buffer,
                               std::size_t size, std::size_t* got, HostFailure& failure) {
  *got = 0;
  // An offset beyond what off_t holds lies past the end of any file.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return HostStatus::success();
  }
  const ssize_t n =
      retry_interrupted([&] { return ::pread(handle, buffer, size, static_cast<off_t>(offset)); });
  if (n < 0) {
    const int err = errno;
    keep_failure(failure, [&] {
      return HostFailure{
          HostFailure::Kind::call_failed, {}, std::string(path_of(handle)), std::strerror(err)};
    });
    return status_for_errno(err, FileDirection::reading);
  }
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
