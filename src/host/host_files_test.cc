// The contract of HostFiles::create (host_files.h), run against this host's real files and
// against the in-memory fake that the other tests stand on, so that the fake can never promise
// what the hosts do not keep.
#include "host/host_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "support/system_call.h"
#include "testing/memory_files.h"

#ifdef _WIN32
#include <windows.h>

#include "host/windows_files.h"
#else
#include <unistd.h>

#include "host/posix_files.h"
#endif

namespace actrep {
namespace {

namespace fs = std::filesystem;

// A drive of this host's real files, in a folder of its own for each test.
class RealDrive {
 public:
  static constexpr bool kHasFolders = true;

  RealDrive() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
#ifdef _WIN32
    const unsigned long process = ::GetCurrentProcessId();
#else
    const long process = ::getpid();
#endif
    root_ = fs::temp_directory_path() / ("actrep-contract-" + std::to_string(process) + "-" +
                                         test->test_suite_name() + "-" + test->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
    files_ = std::make_unique<Files>(root_.string());
  }
  ~RealDrive() {
    files_.reset();
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
#ifdef _WIN32
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    }
    fs::remove_all(root_, ignored);
  }
  RealDrive(const RealDrive&) = delete;
  RealDrive& operator=(const RealDrive&) = delete;

  HostFiles& files() { return *files_; }

  void put(std::string_view dos_name, const std::string& content, bool read_only = false) {
    const fs::path path = on_host(dos_name);
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
    if (!read_only) return;
#ifdef _WIN32
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
#else
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
#endif
  }
  void make_folder(std::string_view dos_name) { fs::create_directories(on_host(dos_name)); }
  std::optional<std::string> content(std::string_view dos_name) const {
    std::error_code error;
    if (!fs::is_regular_file(on_host(dos_name), error)) return std::nullopt;
    std::ifstream in(on_host(dos_name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The host path that a failure of `dos_name` shows.
  std::string shown(std::string_view dos_name) const {
#ifdef _WIN32
    return shown_path(files_->root()) + std::string(dos_name);
#else
    return on_host(dos_name).string();
#endif
  }

 private:
#ifdef _WIN32
  using Files = WindowsFiles;
#else
  using Files = PosixFiles;
#endif
  fs::path on_host(std::string_view dos_name) const {
    fs::path path = root_;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= dos_name.size(); ++i) {
      if (i < dos_name.size() && dos_name[i] != '\\') continue;
      if (i > start) path /= std::string(dos_name.substr(start, i - start));
      start = i + 1;
    }
    return path;
  }

  fs::path root_;
  std::unique_ptr<Files> files_;
};

// The in-memory fake: files by their DOS names, with no folders and no host paths.
class MemoryDrive {
 public:
  static constexpr bool kHasFolders = false;

  HostFiles& files() { return files_; }
  void put(std::string_view dos_name, const std::string& content, bool read_only = false) {
    files_.add_file(std::string(dos_name), content, read_only);
  }
  void make_folder(std::string_view) {}
  std::optional<std::string> content(std::string_view dos_name) const {
    return files_.file(dos_name);
  }
  std::string shown(std::string_view) const { return {}; }

 private:
  MemoryFiles files_;
};

template <typename Drive>
class CreateContract : public testing::Test {
 protected:
  // Writes `text` to `handle` whole.
  void write(HostHandle handle, std::string_view text) {
    std::size_t put = 0;
    ASSERT_TRUE(drive_.files().write(handle, text.data(), text.size(), &put).ok());
    ASSERT_EQ(put, text.size());
  }

  Drive drive_;
};

using Drives = testing::Types<RealDrive, MemoryDrive>;
class DriveNames {
 public:
  template <typename Drive>
  static std::string GetName(int) {
    return std::is_same_v<Drive, MemoryDrive> ? "MemoryFiles" : "HostsOwnFiles";
  }
};
TYPED_TEST_SUITE(CreateContract, Drives, DriveNames);

// A new file is made empty; an existing one is emptied once the create has its handle, and
// holds what is written through it.
TYPED_TEST(CreateContract, MakesAFileOrEmptiesTheOneThatExists) {
  this->drive_.make_folder("\\D");
  this->drive_.put("\\D\\OLD.BBS", "yesterday's report");
  for (const char* name : {"\\D\\NEW.BBS", "\\D\\OLD.BBS"}) {
    HostFiles& files = this->drive_.files();
    HostHandle handle = -1;
    ASSERT_TRUE(files.create(name, &handle).ok()) << name;
    EXPECT_EQ(this->drive_.content(name), "") << name;
    this->write(handle, "today");
    ASSERT_TRUE(files.close(handle).ok()) << name;
    EXPECT_EQ(this->drive_.content(name), "today") << name;
  }
}

// What a create refuses, with the fact that says why, and the file left as it was.
TYPED_TEST(CreateContract, RefusesWhatItMustNotEmptyAndChangesNothing) {
  using Kind = HostFailure::Kind;
  TypeParam& drive = this->drive_;
  drive.put("\\D\\READONLY.BBS", "read-only", true);
  drive.put("\\D\\ACTIVITY.001", "the log");
  drive.make_folder("\\D\\FOLDER.BBS");
  HostFiles& files = drive.files();
  HostHandle log = -1;
  ASSERT_TRUE(files.open_existing("\\D\\ACTIVITY.001", &log).ok());
  struct Case {
    const char* name;
    ErrorNumber number;
    Kind kind;
    bool needs_folders;
  };
  const Case cases[] = {
      {"\\D\\READONLY.BBS", 75, Kind::read_only, false},
      {"\\D\\ACTIVITY.001", 75, Kind::same_as_read, false},  // the file open for reading
      {"\\D\\FOLDER.BBS", 75, Kind::a_folder, true},
      {"\\D\\NOPE\\HELLO9.BBS", 76, Kind::missing_folder, true},
  };
  for (const Case& c : cases) {
    if (c.needs_folders && !TypeParam::kHasFolders) continue;
    const std::optional<std::string> before = drive.content(c.name);
    HostHandle handle = -1;
    EXPECT_EQ(error_number_of_host_status(files.create(c.name, &handle)), c.number) << c.name;
    const HostFailure failure = files.last_failure();
    EXPECT_EQ(failure.kind, c.kind) << c.name;
    if (c.kind == Kind::missing_folder) {
      EXPECT_EQ(failure.folder, "\\D\\NOPE");
      EXPECT_EQ(failure.path, drive.shown("\\D\\NOPE"));
    } else {
      EXPECT_EQ(failure.path, drive.shown(c.name)) << c.name;
    }
    if (c.kind == Kind::same_as_read) {
      EXPECT_FALSE(failure.other.empty());
    }
    EXPECT_EQ(drive.content(c.name), before) << c.name;
  }
  EXPECT_TRUE(files.close(log).ok());
}

// Two runs at once: the second create finds the file locked from the first's create until its
// close, and changes nothing of what the first writes, in a file the first made as in one that
// existed. Once closed, the file is free again.
TYPED_TEST(CreateContract, LocksTheFileUntilItsHandleCloses) {
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "an existing file" : "a file the first create makes");
    const std::string name = existed ? "\\D\\EXISTED.BBS" : "\\D\\MADE.BBS";
    this->drive_.make_folder("\\D");
    if (existed) this->drive_.put(name, "yesterday's report");
    HostFiles& files = this->drive_.files();
    HostHandle writing = -1;
    ASSERT_TRUE(files.create(name, &writing).ok());
    this->write(writing, "half");
    HostHandle refused = -1;
    EXPECT_EQ(error_number_of_host_status(files.create(name, &refused)), 51);
    EXPECT_EQ(files.last_failure(),
              (HostFailure{HostFailure::Kind::locked, {}, this->drive_.shown(name)}));
    EXPECT_EQ(this->drive_.content(name), "half");
    this->write(writing, " and whole");
    ASSERT_TRUE(files.close(writing).ok());
    EXPECT_EQ(this->drive_.content(name), "half and whole");
    HostHandle next = -1;
    ASSERT_TRUE(files.create(name, &next).ok());
    EXPECT_TRUE(files.close(next).ok());
    EXPECT_EQ(this->drive_.content(name), "");
  }
}

}  // namespace
}  // namespace actrep
