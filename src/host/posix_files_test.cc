#include "host/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "support/system_call.h"
#include "testing/allocation_faults.h"

namespace actrep {
namespace {

namespace fs = std::filesystem;

// gtest builds a new fixture object for each test, so each one starts with an empty folder of its
// own and may leave files, links and modes behind as it likes.
class PosixFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() writes the name it chose over the X's, so this has to be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/actrep-posix-XXXXXX";
    // A fatal failure in SetUp() keeps the test body from running, so no test lays out files
    // against an unset root_.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  // remove_all() removes a symbolic link itself and not its target. A read-only file goes too,
  // since deleting it needs write permission on its folder, not on the file.
  void TearDown() override { fs::remove_all(root_); }

  void put(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // bytes are on disk when put() returns. An existing file is replaced whole.
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  // Reads behind the back of PosixFiles, by the exact host name. A file that cannot be opened also
  // gives "", so an expected "" does not by itself show that the file exists.
  std::string content(const std::string& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Uses EXPECT and not ASSERT because gtest's ASSERT macros return without a value and so fit
  // void functions only.
  std::string read_all(PosixFiles& files, std::string_view dos_name) {
    HostHandle handle;
    EXPECT_TRUE(files.open_existing(dos_name, &handle).ok());
    // One read of at most 64 bytes is made, so this helper suits short contents only.
    std::string bytes(64, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(files.read(handle, bytes.data(), bytes.size(), &got).ok());
    EXPECT_TRUE(files.close(handle).ok());
    // Cuts off the unused NUL bytes, so that the comparison is exact: for "lower" the read gives 5
    // and 59 bytes go.
    bytes.resize(got);
    return bytes;
  }

  fs::path root_;
};

// Both the folder and the file differ in case from the name asked for, so every part of the path
// has to be matched this way, not just the last.
TEST_F(PosixFilesTest, FindsNamesWithoutRegardToCase) {
  put("wc30/Activity.001", "lower");
  PosixFiles files(root_.string());
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "lower");
}

TEST_F(PosixFilesTest, ExactMatchFirstThenTheOneThatSortsFirst) {
  // The entry that should lose is made first, so a lookup that took the oldest match would give
  // "a" and fail.
  put("WC30/activity.001", "a");
  put("WC30/Activity.001", "b");
  PosixFiles files(root_.string());
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "b");  // "A" sorts before "a"
  // Added after `files` has already looked in this folder: the next lookup must see it, so a
  // listing kept from an earlier call would break this.
  put("WC30/ACTIVITY.001", "exact");
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "exact");
}

TEST_F(PosixFilesTest, CreatesInCapitalsOrReusesTheEntryThatMatches) {
  // Only the folders exist, in small letters. The new file must land inside them, under the
  // spelling of the call, and not in a second WC30 tree.
  fs::create_directories(root_ / "wc30/disp");
  PosixFiles files(root_.string());
  HostHandle handle;
  ASSERT_TRUE(files.create("\\WC30\\DISP\\HELLO9.BBS", &handle).ok());
  std::size_t put_bytes = 0;
  ASSERT_TRUE(files.write(handle, "new", 3, &put_bytes).ok());
  EXPECT_EQ(put_bytes, 3u);
  ASSERT_TRUE(files.close(handle).ok());
  EXPECT_EQ(content("wc30/disp/HELLO9.BBS"), "new");

  put("wc30/disp/Other.bbs", "old report");
  ASSERT_TRUE(files.create("\\WC30\\DISP\\OTHER.BBS", &handle).ok());
  ASSERT_TRUE(files.close(handle).ok());
  EXPECT_EQ(content("wc30/disp/Other.bbs"), "");
  // Without this, a create() that emptied the old entry and also made a new one in capitals would
  // go unnoticed.
  EXPECT_FALSE(fs::exists(root_ / "wc30/disp/OTHER.BBS"));
}

// Each failure in DOS terms, and what the host tells of it: the folder at fault, the host path
// tried, the reason. The refused report is left as it was.
TEST_F(PosixFilesTest, FailuresInDosTermsAndWhatWentWrong) {
  using Kind = HostFailure::Kind;
  put("WC30/ACTIVITY.001", "log");
  put("WC30/PLAIN", "a file");
  fs::create_directories(root_ / "WC30/ADIR");
  put("WC30/DISP/LOCKED.BBS", "keep me");
  fs::permissions(root_ / "WC30/DISP/LOCKED.BBS", fs::perms::owner_read | fs::perms::group_read);
  const std::string not_found = std::strerror(ENOENT);
  const HostStatus file_not_found = HostStatus::dos(dos_code::kFileNotFound);
  const HostStatus path_not_found = HostStatus::dos(dos_code::kPathNotFound);
  const HostStatus access_denied = HostStatus::dos(dos_code::kAccessDenied);
  struct Case {
    const char* root;  // under the test's folder
    bool create;
    const char* name;
    HostStatus status;
    HostFailure expected;  // its path under the test's folder
  };
  const Case cases[] = {
      {"",
       false,
       "\\WC30\\MISSING",
       file_not_found,
       {Kind::call_failed, "", "WC30/MISSING", not_found}},
      {"",
       false,
       "\\NOPE\\ACTIVITY.001",
       path_not_found,
       {Kind::missing_folder, "\\NOPE", "NOPE", not_found}},
      {"",
       true,
       "\\NOPE\\HELLO9.BBS",
       path_not_found,
       {Kind::missing_folder, "\\NOPE", "NOPE", not_found}},
      {"",
       true,
       "\\WC30\\NOPE\\HELLO9.BBS",
       path_not_found,
       {Kind::missing_folder, "\\WC30\\NOPE", "WC30/NOPE", not_found}},
      {"",
       false,
       "\\WC30\\PLAIN\\X",
       path_not_found,
       {Kind::not_a_folder, "\\WC30\\PLAIN", "WC30/PLAIN", ""}},
      {"",
       true,
       "\\WC30\\PLAIN\\X",
       path_not_found,
       {Kind::not_a_folder, "\\WC30\\PLAIN", "WC30/PLAIN", ""}},
      {"", false, "\\WC30\\ADIR", access_denied, {Kind::a_folder, "", "WC30/ADIR"}},
      {"", true, "\\WC30\\ADIR", access_denied, {Kind::a_folder, "", "WC30/ADIR"}},
      {"",
       true,
       "\\WC30\\DISP\\LOCKED.BBS",
       access_denied,
       {Kind::read_only, "", "WC30/DISP/LOCKED.BBS"}},
      {"", false, "\\", path_not_found, {Kind::none, "", ""}},  // the root is no file
      // A root that is missing, or a file: the name's own folders are not blamed.
      {"MISSING",
       false,
       "\\WC30\\ACTIVITY.001",
       path_not_found,
       {Kind::missing_root, "\\", "MISSING", not_found}},
      {"WC30/PLAIN/C",
       true,
       "\\WC30\\X",
       path_not_found,
       {Kind::missing_root, "\\", "WC30/PLAIN/C", not_found}},
      {"WC30/PLAIN",
       false,
       "\\WC30\\ACTIVITY.001",
       path_not_found,
       {Kind::not_a_folder, "\\", "WC30/PLAIN", ""}},
  };
  for (const Case& c : cases) {
    PosixFiles files((root_ / c.root).string());
    HostHandle handle = -1;
    const HostStatus status =
        c.create ? files.create(c.name, &handle) : files.open_existing(c.name, &handle);
    const std::string call = std::string(c.create ? "create " : "open ") + c.name + " under " +
                             (*c.root != '\0' ? c.root : "the root");
    EXPECT_EQ(status, c.status) << call;
    HostFailure expected = c.expected;
    if (expected.kind != Kind::none) expected.path = (root_ / expected.path).string();
    EXPECT_EQ(files.last_failure(), expected) << call;
  }
  EXPECT_EQ(content("WC30/DISP/LOCKED.BBS"), "keep me");
}

// Where a name is missing, a folder on its way that was taken among names differing only in
// case is told with another of them; a lower-case folder is named as it is on the disk.
TEST_F(PosixFilesTest, ANameMissingTellsWhichOfTheFoldersInOtherCaseWasLookedIn) {
  using Kind = HostFailure::Kind;
  put("lower/wc30/activity.001", "log");
  put("both/wc30/activity.001", "log");
  fs::create_directories(root_ / "both/WC30/DISP");
  put("deep/A/B/OTHER", "x");
  fs::create_directories(root_ / "deep/A/b");
  const std::string not_found = std::strerror(ENOENT);
  const struct {
    const char* root;  // under the test's folder
    bool create;
    const char* name;
    HostFailure expected;  // its paths under the test's folder
    const char* case_taken;
    const char* case_other;
  } cases[] = {
      {"lower",
       true,
       "\\WC30\\DISP\\HELLO9.BBS",
       {Kind::missing_folder, "\\WC30\\DISP", "wc30/DISP", not_found},
       "",
       ""},
      {"both",
       false,
       "\\WC30\\ACTIVITY.001",
       {Kind::call_failed, "", "WC30/ACTIVITY.001", not_found},
       "WC30",
       "wc30"},
      {"both",
       true,
       "\\WC30\\NOPE\\HELLO9.BBS",
       {Kind::missing_folder, "\\WC30\\NOPE", "WC30/NOPE", not_found},
       "WC30",
       "wc30"},
      {"deep", false, "\\A\\B\\LOG", {Kind::call_failed, "", "A/B/LOG", not_found}, "A/B", "A/b"},
  };
  for (const auto& c : cases) {
    PosixFiles files((root_ / c.root).string());
    HostHandle handle = -1;
    const HostStatus status =
        c.create ? files.create(c.name, &handle) : files.open_existing(c.name, &handle);
    EXPECT_FALSE(status.ok()) << c.name;
    HostFailure expected = c.expected;
    expected.case_taken = c.case_taken;
    expected.case_other = c.case_other;
    for (std::string* path : {&expected.path, &expected.case_taken, &expected.case_other}) {
      if (!path->empty()) *path = (root_ / c.root / *path).string();
    }
    EXPECT_EQ(files.last_failure(), expected) << c.name << " under " << c.root;
  }
}

// The scan's threads read at positions of their own at once: a failure of such a read is told
// in the caller's record, with the path and the reason, and the shared record is left alone.
TEST_F(PosixFilesTest, APositionedReadTellsItsFailureInTheCallersRecord) {
  put("WC30/ACTIVITY.001", "Zmodem");
  PosixFiles files(root_.string());
  HostHandle log = -1;
  HostHandle report = -1;
  ASSERT_TRUE(files.open_existing("\\WC30\\ACTIVITY.001", &log).ok());
  ASSERT_TRUE(files.create("\\WC30\\HELLO9.BBS", &report).ok());
  char bytes[8];
  // A value that no read into 8 bytes can give, so the checks below show that the call really set
  // it.
  std::size_t got = 99;
  HostFailure record;
  ASSERT_TRUE(files.read_at(log, 2, bytes, sizeof bytes, &got, record).ok());
  // From position 2, "Zmodem" has 4 bytes left of the 8 asked for: a read that meets the end of
  // the file is a success with a smaller count.
  EXPECT_EQ(std::string(bytes, got), "odem");
  EXPECT_EQ(record, HostFailure{});
  // The report is open for writing only.
  EXPECT_FALSE(files.read_at(report, 0, bytes, sizeof bytes, &got, record).ok());
  // The count is reset on failure, so a caller that looks at it does not take the 4 of the earlier
  // read for new bytes.
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(record, (HostFailure{HostFailure::Kind::call_failed,
                                 {},
                                 (root_ / "WC30" / "HELLO9.BBS").string(),
                                 std::strerror(EBADF)}));
  // The shared record is still empty after the failed read, which is what lets several threads
  // read at once without overwriting one another's failure.
  EXPECT_EQ(files.last_failure(), HostFailure{});
  EXPECT_TRUE(files.close(report).ok());
  EXPECT_TRUE(files.close(log).ok());
}

TEST_F(PosixFilesTest, DotDotStopsAtTheRoot) {
  put("WC30/ACTIVITY.001", "log");
  // The root is WC30 itself, so a ".." that climbed out would find root_/WC30/ACTIVITY.001 and
  // succeed. Held at the root, the name looks for a WC30 inside WC30, which does not exist.
  PosixFiles files((root_ / "WC30").string());
  HostHandle handle;
  EXPECT_EQ(files.open_existing("\\..\\WC30\\ACTIVITY.001", &handle),
            HostStatus::dos(dos_code::kPathNotFound));
  // There is no folder X: ".." cancels it in the name before anything is looked up, so this comes
  // down to \ACTIVITY.001.
  EXPECT_EQ(read_all(files, "\\X\\..\\.\\ACTIVITY.001"), "log");
}

TEST_F(PosixFilesTest, FullDiskIsAWriteThatTakesFewerBytes) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  PosixFiles files("/dev");
  HostHandle handle;
  ASSERT_TRUE(files.create("\\FULL", &handle).ok());
  std::size_t put_bytes = 99;
  EXPECT_TRUE(files.write(handle, "abc", 3, &put_bytes).ok());
  EXPECT_EQ(put_bytes, 0u);
  EXPECT_EQ(files.last_failure(), (HostFailure{HostFailure::Kind::call_failed, "", "/dev/full"}));
  EXPECT_TRUE(files.close(handle).ok());
}

TEST_F(PosixFilesTest, DanglingLinkAsTheLogsDirectoryMeansTheLogDoesNotExist) {
  if (::geteuid() == 0) GTEST_SKIP() << "root follows no link (RootFollowsNoLinkBelowTheRoot)";
  fs::create_directory_symlink(root_ / "gone", root_ / "WC30");
  PosixFiles files(root_.string());
  HostHandle handle;
  const HostFailure dangling{HostFailure::Kind::broken_link, "\\WC30", (root_ / "WC30").string(),
                             std::strerror(ENOENT)};
  EXPECT_EQ(files.open_existing("\\WC30\\ACTIVITY.001", &handle),
            HostStatus::dos(dos_code::kFileNotFound));
  EXPECT_EQ(files.last_failure(), dangling);
  EXPECT_EQ(files.create("\\WC30\\HELLO9.BBS", &handle), HostStatus::dos(dos_code::kPathNotFound));
  EXPECT_EQ(files.last_failure(), dangling);
}

// The report a link to a file that is open for reading: refused, and the file keeps its bytes.
TEST_F(PosixFilesTest, FileOpenForReadingIsNotEmptied) {
  put("WC30/ACTIVITY.001", "the log");
  fs::create_directories(root_ / "WC30/DISP");
  fs::create_symlink("../ACTIVITY.001", root_ / "WC30/DISP/HELLO9.BBS");
  fs::create_hard_link(root_ / "WC30/ACTIVITY.001", root_ / "WC30/DISP/HARD.BBS");
  PosixFiles files(root_.string());
  HostHandle log;
  ASSERT_TRUE(files.open_existing("\\WC30\\ACTIVITY.001", &log).ok());
  for (const char* name : {"\\WC30\\DISP\\HELLO9.BBS", "\\WC30\\DISP\\HARD.BBS"}) {
    HostHandle handle;
    EXPECT_EQ(files.create(name, &handle), HostStatus::dos(dos_code::kAccessDenied)) << name;
    // Root refuses the links before it looks further (RootWritesThroughNoLinkAtTheName).
    if (::geteuid() != 0) {
      EXPECT_EQ(files.last_failure().kind, HostFailure::Kind::same_as_read) << name;
      EXPECT_EQ(files.last_failure().other, (root_ / "WC30/ACTIVITY.001").string()) << name;
    }
  }
  EXPECT_EQ(content("WC30/ACTIVITY.001"), "the log");
  // Once the log is closed, the same name may be written (by any account but root, which
  // follows no link at the name).
  ASSERT_TRUE(files.close(log).ok());
  if (::geteuid() != 0) {
    HostHandle handle;
    ASSERT_TRUE(files.create("\\WC30\\DISP\\HELLO9.BBS", &handle).ok());
    EXPECT_TRUE(files.close(handle).ok());
    EXPECT_EQ(content("WC30/ACTIVITY.001"), "");
  }
}

// As root, no symbolic link below the root is followed, at a folder of the name, at the log
// or at the report, nor is a report with another hard link written: each is refused with
// access denied, names the link and its owner, and leaves the file it leads to as it was. The
// root itself is followed.
TEST_F(PosixFilesTest, RootFollowsNoLinkBelowTheRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "not run as root";
  using Kind = HostFailure::Kind;
  put("elsewhere/ACTIVITY.001", "Zmodem");
  put("elsewhere/HELLO9.BBS", "precious");
  put("victim", "precious");
  fs::create_directories(root_ / "real/WC30/DISP");
  fs::create_directory_symlink(root_ / "real", root_ / "drive");  // the root: followed
  fs::create_directories(root_ / "real/LINKED/DISP");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "real/LINKED/WC30");
  fs::create_directory_symlink(root_ / "elsewhere", root_ / "real/WC30/LINK");
  fs::create_symlink(root_ / "elsewhere/ACTIVITY.001", root_ / "real/WC30/ACTIVITY.001");
  fs::create_symlink(root_ / "victim", root_ / "real/WC30/DISP/SYMBOLIC");
  fs::create_hard_link(root_ / "victim", root_ / "real/WC30/DISP/HARD");
  fs::create_symlink(root_ / "nowhere", root_ / "real/WC30/DISP/DANGLING");
  PosixFiles files((root_ / "drive").string());
  struct Case {
    bool create;
    const char* name;
    HostFailure expected;  // its path under the drive
  };
  const Case cases[] = {
      {false,
       "\\LINKED\\WC30\\ACTIVITY.001",
       {Kind::symbolic_link, "\\LINKED\\WC30", "LINKED/WC30", ""}},
      {true, "\\WC30\\LINK\\HELLO9.BBS", {Kind::symbolic_link, "\\WC30\\LINK", "WC30/LINK", ""}},
      {false, "\\WC30\\ACTIVITY.001", {Kind::symbolic_link, "", "WC30/ACTIVITY.001", ""}},
      {true, "\\WC30\\DISP\\SYMBOLIC", {Kind::symbolic_link, "", "WC30/DISP/SYMBOLIC", ""}},
      {true, "\\WC30\\DISP\\DANGLING", {Kind::symbolic_link, "", "WC30/DISP/DANGLING", ""}},
      {true, "\\WC30\\DISP\\HARD", {Kind::hard_links, "", "WC30/DISP/HARD"}},
  };
  for (const Case& c : cases) {
    HostHandle handle = -1;
    const HostStatus status =
        c.create ? files.create(c.name, &handle) : files.open_existing(c.name, &handle);
    EXPECT_EQ(status, HostStatus::dos(dos_code::kAccessDenied)) << c.name;
    HostFailure expected = c.expected;
    expected.path = (root_ / "drive" / expected.path).string();
    if (expected.kind == Kind::symbolic_link) expected.owner = {"root", 0};
    EXPECT_EQ(files.last_failure(), expected) << c.name;
  }
  EXPECT_EQ(content("victim"), "precious");
  EXPECT_EQ(content("elsewhere/HELLO9.BBS"), "precious");
  EXPECT_FALSE(fs::exists(root_ / "nowhere"));
  // Where no link stands in the way, the root's own link is followed.
  HostHandle handle = -1;
  ASSERT_TRUE(files.create("\\WC30\\DISP\\HELLO9.BBS", &handle).ok());
  EXPECT_TRUE(files.close(handle).ok());
  EXPECT_TRUE(fs::exists(root_ / "real/WC30/DISP/HELLO9.BBS"));
}

TEST_F(PosixFilesTest, CreatedFileKeepsItsOwnersWriteBitUnderAnyUmask) {
  fs::create_directories(root_ / "D");
  PosixFiles files(root_.string());
  // From an ordinary mask to one that takes every bit. With 0222, 0666 becomes 0444 and the
  // owner's write bit makes it 0644; with 0777 nothing is left and the file ends up as 0200.
  for (const mode_t mask : {0022, 0222, 0277, 0777}) {
    // The umask belongs to the whole process, so it is put back right after the call, before an
    // assertion can leave the test.
    const mode_t previous = ::umask(mask);
    HostHandle handle;
    // The mask goes into the name in decimal, so 0022 gives NEW18. Each round thus creates a new
    // file, as the umask has no effect on one that exists.
    const HostStatus status = files.create("\\D\\NEW" + std::to_string(mask), &handle);
    ::umask(previous);
    ASSERT_TRUE(status.ok()) << "umask " << mask;
    EXPECT_TRUE(files.close(handle).ok());
    const fs::perms perms = fs::status(root_ / ("D/NEW" + std::to_string(mask))).permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none) << "umask " << mask;
    // Nothing beyond the owner's write bit is added to what the umask leaves.
    EXPECT_EQ(perms & ~fs::perms::owner_write,
              static_cast<fs::perms>(0666 & ~mask) & ~fs::perms::owner_write)
        << "umask " << mask;
  }
}

// With no memory left, a file call reports DOS's insufficient memory, throws nothing and
// leaves no descriptor open.
TEST_F(PosixFilesTest, NoMemoryIsInsufficientMemory) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
  put("WC30/ACTIVITY.001", "log");
  fs::create_directories(root_ / "WC30/DISP");
  PosixFiles files(root_.string());
  // dup() gives the lowest free descriptor, so this number is the same later if nothing was left
  // open. If it is 5 now and a failed call leaks one, the dup() below gives 6.
  const int next_fd = ::dup(0);
  ::close(next_fd);
  for (const bool create : {false, true}) {
    HostHandle handle = -1;
    allocation_faults::arm(0, false);
    const HostStatus status = create ? files.create("\\WC30\\DISP\\HELLO9.BBS", &handle)
                                     : files.open_existing("\\WC30\\ACTIVITY.001", &handle);
    // Disarmed before the checks, because gtest and the comparisons may allocate memory
    // themselves.
    allocation_faults::disarm();
    EXPECT_EQ(status, HostStatus::dos(dos_code::kInsufficientMemory)) << create;
    EXPECT_EQ(files.last_failure(), HostFailure{}) << create;
    const int fd = ::dup(0);
    EXPECT_EQ(fd, next_fd) << "a descriptor was left open";
    ::close(fd);
  }
  // The failed create() must give up before it makes the file, so that no empty report is left
  // behind.
  EXPECT_FALSE(fs::exists(root_ / "WC30/DISP/HELLO9.BBS"));
}

// Putting a failure in words takes memory: an allocation that fails while the host does so
// leaves the failure's own status as it is, with nothing kept of it, and never a half-told one.
TEST_F(PosixFilesTest, NoMemoryToTellAFailureLeavesItsStatus) {
  if (!allocation_faults::kReplacesOperatorNew) {
    GTEST_SKIP() << "this build's operator new cannot be replaced";
  }
  put("WC30/ACTIVITY.001", "log");
  PosixFiles files(root_.string());
  const struct {
    const char* name;
    HostStatus status;
  } cases[] = {
      {"\\WC30\\MISSING", HostStatus::dos(dos_code::kFileNotFound)},
      {"\\NOPE\\ACTIVITY.001", HostStatus::dos(dos_code::kPathNotFound)},
  };
  for (const auto& c : cases) {
    HostHandle handle = -1;
    ASSERT_EQ(files.open_existing(c.name, &handle), c.status) << c.name;
    const HostFailure told = files.last_failure();
    ASSERT_NE(told.kind, HostFailure::Kind::none) << c.name;
    allocation_faults::arm(SIZE_MAX, true);
    files.open_existing(c.name, &handle);
    const std::size_t allocations = allocation_faults::disarm();
    bool untold = false;  // some allocation failed while the failure was put in words
    for (std::size_t failing = 0; failing < allocations; ++failing) {
      allocation_faults::arm(failing, true);
      const HostStatus status = files.open_existing(c.name, &handle);
      allocation_faults::disarm();
      const HostFailure failure = files.last_failure();
      if (status == HostStatus::dos(dos_code::kInsufficientMemory)) {
        EXPECT_EQ(failure, HostFailure{}) << c.name << ", allocation " << failing;
        continue;
      }
      EXPECT_EQ(status, c.status) << c.name << ", allocation " << failing;
      if (failure == HostFailure{}) {
        untold = true;
      } else {
        EXPECT_EQ(failure, told) << c.name << ", allocation " << failing;
      }
    }
    EXPECT_TRUE(untold) << c.name << ": no allocation was made to put the failure in words";
  }
}

// Every errno that the host layer tells apart, for a call that reads and one that writes, as
// the error number that the run raises for it. None of these needs any privilege, unlike the
// real conditions behind most of them.
TEST(PosixErrorMapping, EachErrnoGivesItsErrorNumber) {
  struct Case {
    int err;
    ErrorNumber reading;
    ErrorNumber writing;
  };
  // EIO gives 72 in both directions, so the numbers cannot show whether a read fault was kept
  // apart from a write fault; the checks after the loop compare the statuses for that.
  const Case cases[] = {
      {ENOENT, 53, 53},    {ENOTDIR, 76, 76}, {ENAMETOOLONG, 76, 76}, {ELOOP, 76, 76},
      {EACCES, 75, 75},    {EPERM, 75, 75},   {EISDIR, 75, 75},       {ENOSPC, 75, 75},
      {EDQUOT, 75, 75},    {EMFILE, 67, 67},  {ENFILE, 67, 67},       {ENOMEM, 7, 7},
      {EROFS, 70, 70},     {EIO, 72, 72},     {EBUSY, 51, 51},        {ETXTBSY, 51, 51},
      {EAGAIN, 51, 51},    {EDEADLK, 51, 51}, {ENOLCK, 51, 51},       {EINVAL, 51, 51},
      {EOVERFLOW, 51, 51}, {EBADF, 51, 51},
  };
  for (const Case& c : cases) {
    // Goes through both steps, from errno to HostStatus and from there to the number, so a change
    // in either one shows up here.
    EXPECT_EQ(error_number_of_host_status(status_for_errno(c.err, FileDirection::reading)),
              c.reading)
        << "reading, errno " << c.err << " (" << std::strerror(c.err) << ")";
    EXPECT_EQ(error_number_of_host_status(status_for_errno(c.err, FileDirection::writing)),
              c.writing)
        << "writing, errno " << c.err << " (" << std::strerror(c.err) << ")";
  }
  // An input/output error is a read fault or a write fault, as the call was.
  EXPECT_EQ(status_for_errno(EIO, FileDirection::reading),
            HostStatus::critical(critical_code::kReadFault));
  EXPECT_EQ(status_for_errno(EIO, FileDirection::writing),
            HostStatus::critical(critical_code::kWriteFault));
}

}  // namespace
}  // namespace actrep
