#include "host/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "host/posix_retry.h"

namespace actrep {
namespace posix_files_detail {

// A descriptor that is closed when it goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace posix_files_detail

// What resolve() finds of a name: the folder that holds it, open, and its last part.
struct PosixFiles::Found {
  posix_files_detail::Descriptor folder;
  struct stat folder_status = {};  // the open folder's own status
  std::string folder_path;         // the open folder's host path
  std::string name;                // the entry that matches, or the name as given
  std::string path;                // the host path of the entry
  bool exists = false;
  struct stat entry = {};  // the entry's own status, not that of what a link leads to
};

namespace {

// How a folder of a name is opened: only to look names up in it and to ask its owner, which
// takes no right to read it (a folder may be searched without being listed).
#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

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

// Finds the entry of the open folder `folder` that the upper-cased `part` names. Returns 0
// and sets `*found` and its own status `*entry`, or returns the errno of the failure (ENOENT
// when no entry matches), with `*unlisted` set when the failure is that the folder may be
// searched but not listed.
int find_entry(int folder, const std::string& part, std::string* found, struct stat* entry,
               bool* unlisted) {
  *unlisted = false;
  if (::fstatat(folder, part.c_str(), entry, AT_SYMLINK_NOFOLLOW) == 0) {
    *found = part;
    return 0;
  }
  if (errno != ENOENT) return errno;
  const int listing =
      retry_interrupted([&] { return ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (listing < 0) {
    *unlisted = errno == EACCES || errno == EPERM;
    return errno;
  }
  const std::unique_ptr<DIR, CloseDirectory> stream(::fdopendir(listing));
  if (stream == nullptr) {
    const int err = errno;
    ::close(listing);
    return err;
  }
  bool any = false;
  while (const dirent* item = ::readdir(stream.get())) {
    std::string_view name = item->d_name;
    if (same_but_case(name, part) && (!any || name < *found)) {
      *found = name;
      any = true;
    }
  }
  if (!any) return ENOENT;
  return ::fstatat(folder, found->c_str(), entry, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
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

// Whether a file of `mode` is one a log may be read from: a regular file, or a FIFO that
// another program writes. (A folder is refused on its own terms.)
bool log_may_be(mode_t mode) { return S_ISREG(mode) || S_ISFIFO(mode) || S_ISDIR(mode); }

HostFailure::FileType file_type_of(mode_t mode) {
  using Type = HostFailure::FileType;
  if (S_ISCHR(mode)) return Type::character_device;
  if (S_ISBLK(mode)) return Type::block_device;
  if (S_ISSOCK(mode)) return Type::socket;
  return Type::unknown;
}

// Takes the locks that a run holds on its report while it writes it: exclusive, on the whole
// file, and advisory, so that only another run of actrep, or a program that asks in one of
// the same ways, is kept out. There are two, as programs ask in two ways that do not see each
// other: an open-file lock of fcntl's, where the host has one (other programs' fcntl locks and
// a network file system's server see it), and flock's (flock(1) sees it, so that a script may
// wait for a whole report with `flock HELLO9.BBS`). Both belong to the open file, not to the
// process, and the kernel drops them when the descriptor closes, also when the process dies:
// a killed run never blocks the next one. Returns 0, or the errno of the first that failed.
int lock_for_writing(int fd) {
#ifdef F_OFD_SETLK
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end, however far it grows
  if (retry_interrupted([&] { return ::fcntl(fd, F_OFD_SETLK, &whole); }) != 0) return errno;
#endif
  if (retry_interrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) return errno;
  return 0;
}

// Whether a lock call failed because another holds the lock. (POSIX lets fcntl say so with
// EACCES as well.)
bool held_by_another(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EACCES; }

// Whether a lock call failed because the file's file system keeps no locks (some network
// and shared folders, as a drive that a virtual machine shares), or has none of that kind.
bool keeps_no_locks(int err) {
  return err == ENOLCK || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS;
}

std::string hex(std::uint64_t value) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return std::string(digits, end);
}

// Opens the lock file `path` for a lock of flock's (which a descriptor open for reading
// takes), creating it where it is missing: made so that any account may open it, and never
// through a link, a FIFO or a device that another account put at its name. Returns the
// descriptor, or -1 with errno set.
int open_lock_file(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  for (int tries = 0; tries < 3; ++tries) {
    // An existing one is opened without O_CREAT, which a folder that everyone may write
    // refuses for another account's file where the kernel protects such folders.
    int fd = retry_interrupted([&] { return ::open(path.c_str(), kFlags); });
    if (fd < 0 && errno == ENOENT) {
      fd = retry_interrupted([&] { return ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644); });
      if (fd < 0 && errno == EEXIST) continue;  // made by another run meanwhile
      if (fd >= 0) ::fchmod(fd, 0644);          // whatever the umask
    }
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      errno = EINVAL;
      return -1;
    }
    return fd;
  }
  errno = EEXIST;
  return -1;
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
  // Nothing of the name is found when the root itself is wrong: say so rather than blame the
  // name's first folder.
  if (i == 0 && (err == ENOENT || err == ENOTDIR) && root_is_missing()) return path_not_found;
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

HostStatus PosixFiles::refuse(HostStatus status, HostFailure failure) {
  keep_failure(last_failure_, [&] { return std::move(failure); });
  return status;
}

bool PosixFiles::root_is_missing() {
  struct stat st;
  if (::stat(root_.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR)) return false;
  keep_failure(last_failure_, [&] {
    return HostFailure{HostFailure::Kind::missing_root, "\\", root_, std::strerror(ENOENT)};
  });
  note_root_setting();
  return true;
}

HostStatus PosixFiles::fail_root(int err) {
  using Kind = HostFailure::Kind;
  if (err == ENOENT || err == ENOTDIR) {
    if (root_is_missing()) return HostStatus::dos(dos_code::kPathNotFound);
    if (err == ENOTDIR) {
      keep_failure(last_failure_, [&] { return HostFailure{Kind::not_a_folder, "\\", root_, {}}; });
      note_root_setting();
      return HostStatus::dos(dos_code::kPathNotFound);
    }
  }
  return fail_call(err, FileDirection::reading, root_);
}

bool PosixFiles::may_follow(const Found& found, const std::string& path, std::string dos_link,
                            HostStatus* refusal) {
  using Kind = HostFailure::Kind;
  const struct stat& link = found.entry;
  const uid_t me = ::geteuid();
  const mode_t folder = found.folder_status.st_mode;
  const bool shared = (folder & S_ISVTX) != 0 && (folder & S_IWOTH) != 0;
  Kind kind;
  if (me == 0) {
    kind = Kind::symbolic_link;
  } else if (shared && link.st_uid != me && link.st_uid != found.folder_status.st_uid) {
    kind = Kind::foreign_link;
  } else {
    return true;
  }
  HostFailure failure{kind, std::move(dos_link), path, {}};
  failure.owner = account(link.st_uid);
  if (kind == Kind::foreign_link) failure.folder_owner = account(found.folder_status.st_uid);
  *refusal = refuse(HostStatus::dos(dos_code::kAccessDenied), std::move(failure));
  return false;
}

HostStatus PosixFiles::resolve(std::string_view dos_name, Found* found) {
  using Kind = HostFailure::Kind;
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

  // The root is the sysop's own choice: a link there is followed.
  found->folder.reset(retry_interrupted([&] { return ::open(root_.c_str(), kFolderFlags); }));
  if (found->folder.get() < 0) return fail_root(errno);
  found->folder_path = root_;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const bool last = i + 1 == kept.size();
    if (::fstat(found->folder.get(), &found->folder_status) != 0) {
      return fail_call(errno, FileDirection::reading, found->folder_path);
    }
    std::string name;
    bool unlisted = false;
    int err = find_entry(found->folder.get(), kept[i], &name, &found->entry, &unlisted);
    if (err == ENOENT && last) {
      found->name = kept[i];
      found->path = join(found->folder_path, kept[i]);
      found->exists = false;
      return HostStatus::success();
    }
    if (unlisted) {
      // The name as given is not there, and the folder cannot be read for it in another case:
      // the fault is the folder's, not that of a file that may well be there.
      keep_failure(last_failure_, [&] {
        return HostFailure{Kind::unlisted_folder, dos_folder(kept, i), found->folder_path,
                           std::strerror(err)};
      });
      return status_for_errno(err, FileDirection::reading);
    }
    if (err != 0) return fail_lookup(err, kept, i, found->folder_path);
    std::string path = join(found->folder_path, name);
    if (last) {
      found->name = std::move(name);
      found->path = std::move(path);
      found->exists = true;
      return HostStatus::success();
    }
    // The next folder is opened from this one's descriptor; a link is followed only where it
    // may be, and a folder that is no link is opened so that a link swapped in at its name
    // meanwhile is not followed either.
    for (int tries = 0;; ++tries) {
      const bool follow = S_ISLNK(found->entry.st_mode);
      HostStatus refusal;
      if (follow && !may_follow(*found, path, dos_folder(kept, i + 1), &refusal)) {
        return refusal;
      }
      const int next = retry_interrupted([&] {
        return ::openat(found->folder.get(), name.c_str(),
                        kFolderFlags | (follow ? 0 : O_NOFOLLOW));
      });
      if (next >= 0) {
        found->folder.reset(next);
        found->folder_path = std::move(path);
        break;
      }
      err = errno;
      const bool swapped =
          !follow &&
          ::fstatat(found->folder.get(), name.c_str(), &found->entry, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(found->entry.st_mode);
      if (swapped && tries < 3) continue;  // now a link: decide again whether to follow it
      if (err == ENOENT && follow) {
        // A symbolic link that leads nowhere: nothing under it exists.
        keep_failure(last_failure_, [&] {
          return HostFailure{Kind::broken_link, dos_folder(kept, i + 1), path,
                             std::strerror(ENOENT)};
        });
        return HostStatus::dos(dos_code::kFileNotFound);
      }
      if (err == ENOTDIR) {
        keep_failure(last_failure_, [&] {
          return HostFailure{Kind::not_a_folder, dos_folder(kept, i + 1), path, {}};
        });
        return HostStatus::dos(dos_code::kPathNotFound);
      }
      return fail_lookup(err, kept, i, found->folder_path);
    }
  }
  return HostStatus::dos(dos_code::kPathNotFound);  // not reached: the last part returns
}

HostStatus PosixFiles::open_existing(std::string_view dos_name, HostHandle* handle) {
  last_failure_ = {};
  return without_throwing(last_failure_, [&] {
    Found found;
    if (HostStatus status = resolve(dos_name, &found); !status.ok()) return status;
    if (!found.exists) {
      const HostStatus status = fail_call(ENOENT, FileDirection::reading, found.path);
      keep_failure(last_failure_, [&] {
        HostFailure failure = last_failure_;
        std::tie(failure.case_taken, failure.case_other) = case_twin(root_, found.path);
        return failure;
      });
      return status;
    }
    const auto not_a_file = [&](mode_t mode) {
      HostFailure failure{HostFailure::Kind::not_a_file, {}, found.path, {}};
      failure.file_type = file_type_of(mode);
      return refuse(HostStatus::dos(dos_code::kAccessDenied), std::move(failure));
    };
    for (int tries = 0;; ++tries) {
      const bool follow = S_ISLNK(found.entry.st_mode);
      HostStatus refusal;
      if (follow && !may_follow(found, found.path, {}, &refusal)) return refusal;
      // A device is refused before it is opened: opening one may itself act on it.
      struct stat target = found.entry;
      if ((!follow || ::fstatat(found.folder.get(), found.name.c_str(), &target, 0) == 0) &&
          !log_may_be(target.st_mode)) {
        return not_a_file(target.st_mode);
      }
      open_.reserve(open_.size() + 1);  // so that the handle is kept once it is open
      const int fd = retry_interrupted([&] {
        return ::openat(found.folder.get(), found.name.c_str(),
                        O_RDONLY | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
      });
      if (fd < 0) {
        const int err = errno;
        if (err == ELOOP && !follow && tries < 3 &&
            ::fstatat(found.folder.get(), found.name.c_str(), &found.entry, AT_SYMLINK_NOFOLLOW) ==
                0) {
          continue;  // a link swapped in at the name: decide again whether to follow it
        }
        return fail_call(err, FileDirection::reading, found.path);
      }
      struct stat st;
      const bool known = ::fstat(fd, &st) == 0;
      if (!known || S_ISDIR(st.st_mode)) {
        // A directory is no file to read (nor one that cannot be told from one): DOS denies
        // access to it.
        const int err = errno;
        return close_with(fd, known ? refuse(HostStatus::dos(dos_code::kAccessDenied),
                                             HostFailure::Kind::a_folder, found.path)
                                    : fail_call(err, FileDirection::reading, found.path));
      }
      if (!log_may_be(st.st_mode)) return close_with(fd, not_a_file(st.st_mode));
      open_.push_back({fd, true, std::move(found.path)});
      *handle = fd;
      return HostStatus::success();
    }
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

HostStatus PosixFiles::lock_report(int fd, const struct stat& file, const std::string& path,
                                   int* lock_file) {
  *lock_file = -1;
  const auto locked = [&] {
    // Another run writes the report now: this one changes nothing of it.
    return refuse(HostStatus::dos(dos_code::kLockViolation), HostFailure::Kind::locked, path);
  };
  int err = lock_for_writing(fd);
  if (err == 0) return HostStatus::success();
  if (held_by_another(err)) return locked();
  if (!keeps_no_locks(err)) return fail_call(err, FileDirection::writing, path);
  // The report's file system keeps no locks: a file on this machine's own disk stands in for
  // it, named by the report's device and inode, so that every run on this machine that writes
  // this report takes the same one. (Runs on other machines that share the drive do not see
  // it.) Without either, the report is not written: two runs at once would mix their lines.
  const std::string lock_path =
      std::string(kLockFolder) + "/actrep-" + hex(file.st_dev) + "-" + hex(file.st_ino) + ".lock";
  const int lock = open_lock_file(lock_path);
  err = errno;
  if (lock >= 0) {
    if (retry_interrupted([&] { return ::flock(lock, LOCK_EX | LOCK_NB); }) == 0) {
      *lock_file = lock;
      return HostStatus::success();
    }
    err = errno;
    ::close(lock);
    if (held_by_another(err)) return locked();
  }
  return refuse(HostStatus::dos(dos_code::kLockViolation),
                HostFailure{HostFailure::Kind::no_lock, {}, lock_path, std::strerror(err)});
}

HostStatus PosixFiles::create(std::string_view dos_name, HostHandle* handle) {
  last_failure_ = {};
  return without_throwing(last_failure_, [&] {
    Found found;
    if (HostStatus status = resolve(dos_name, &found); !status.ok()) {
      // Where the file's directory is a link that leads nowhere, the path does not exist.
      if (status == HostStatus::dos(dos_code::kFileNotFound)) {
        return HostStatus::dos(dos_code::kPathNotFound);
      }
      return status;
    }
    const int folder = found.folder.get();
    const char* const name = found.name.c_str();
    const std::string& path = found.path;
    const bool as_root = ::geteuid() == 0;
    // The file is not emptied on opening: it may turn out to be one that must not change.
    bool created = !found.exists;
    int fd = -1;
    for (int tries = 0;; ++tries) {
      const bool follow = !created && S_ISLNK(found.entry.st_mode);
      if (!created) {
        HostStatus refusal;
        if (follow && !may_follow(found, path, {}, &refusal)) return refusal;
        struct stat st = found.entry;
        if (!follow || ::fstatat(folder, name, &st, 0) == 0) {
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
      open_.reserve(open_.size() + 1);  // so that the handle is kept once it is open
      const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW) |
                        (created ? O_EXCL : 0);
      fd = retry_interrupted([&] { return ::openat(folder, name, flags, 0666); });
      if (fd >= 0) break;
      const int err = errno;
      // Made by someone else meanwhile, or a link swapped in at the name: decide again.
      if (((err == EEXIST && created) || (err == ELOOP && !follow)) && tries < 3 &&
          ::fstatat(folder, name, &found.entry, AT_SYMLINK_NOFOLLOW) == 0) {
        created = false;
        continue;
      }
      struct stat st;
      if ((err == EACCES || err == EPERM) && !created &&
          ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(st.st_mode) &&
          st.st_uid != ::geteuid()) {
        // Most often a report that a run by hand as another account (root) left behind: say
        // whose it is, so that the sysop knows whose it must become.
        HostFailure failure{HostFailure::Kind::other_owner, {}, path, std::strerror(err)};
        failure.owner = account(st.st_uid);
        failure.runner = account(::geteuid());
        return refuse(status_for_errno(err, FileDirection::writing), std::move(failure));
      }
      const HostStatus status = fail_call(err, FileDirection::writing, path);
      return err == ENOENT ? HostStatus::dos(dos_code::kPathNotFound) : status;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      const int err = errno;
      return close_with(fd, fail_call(err, FileDirection::writing, path));
    }
    // Root may write anywhere, so whoever may write in the file's folder could make a hard
    // link there lead root's writes to any file.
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
    int lock_file = -1;
    if (HostStatus status = lock_report(fd, st, path, &lock_file); !status.ok()) {
      return close_with(fd, status);
    }
    const auto give_up = [&](HostStatus status) {
      if (lock_file >= 0) ::close(lock_file);
      return close_with(fd, status);
    };
    const struct stat& owner = found.folder_status;  // of the folder that was opened
    if (created && as_root && (owner.st_uid != st.st_uid || owner.st_gid != st.st_gid) &&
        ::fchown(fd, owner.st_uid, owner.st_gid) != 0) {
      // A report that root creates takes the owner and group of its folder, whose account
      // could replace the file anyway: a first run by hand as root then leaves no file that
      // the board's own account may not write. Where that fails, the file goes again (if it
      // is still the one made), so that the board's next run finds things as they were.
      const int err = errno;
      struct stat now;
      if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
          now.st_ino == st.st_ino) {
        ::unlinkat(folder, name, 0);
      }
      HostFailure failure{HostFailure::Kind::handover_failed, {}, path, std::strerror(err)};
      failure.folder_owner = account(owner.st_uid);
      return give_up(refuse(status_for_errno(err, FileDirection::writing), std::move(failure)));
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
      return give_up(fail_call(err, FileDirection::writing, path));
    }
    open_.push_back({fd, false, std::move(found.path), lock_file});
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
  // The lock file that stood in for the file's own lock is let go once the file is closed.
  for (const OpenFile& file : open_) {
    if (file.handle == handle && file.lock_file >= 0) ::close(file.lock_file);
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
