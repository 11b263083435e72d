/*
 * Checks WindowsFiles and its helper functions on a real folder with real Win32 calls. The fixture
 * makes a folder for each test and hands it to WindowsFiles as the root of the drive; the tests
 * then call it with DOS names and look at the result from outside, through std::filesystem,
 * streams and handles of their own. Failures are judged twice: by the error number that the
 * returned status becomes, and by the record in last_failure(), which has to be read before the
 * next call on the same object, since a success clears it. The error table and the text
 * conversions need no files and run without the fixture.
 */
#include "host/windows_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "support/system_call.h"
#include "testing/allocation_faults.h"

namespace actrep {
namespace {

namespace fs = std::filesystem;

// Runs both steps of the translation together: status_for_windows_error() turns the Windows code
// into a status, and error_number_of_host_status() turns that into the number the run fails with.
// A change in either step shows up here.
TEST(WindowsErrors, BecomeTheErrorNumbersOfTheSameDosCodes) {
  struct Case {
    std::uint32_t code;
    // Part of the input, not a label: ERROR_FILE_NOT_FOUND is 53 on an open, but 76 on a create.
    WindowsFileCall call;
    ErrorNumber number;
  };
  using C = WindowsFileCall;
  // The last row stands for a code with no translation of its own, which has to come out as 51 and
  // not as its own number.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, C::open, 53},
      {ERROR_PATH_NOT_FOUND, C::open, 76},
      {ERROR_TOO_MANY_OPEN_FILES, C::open, 67},
      {ERROR_ACCESS_DENIED, C::create, 75},
      {ERROR_NOT_ENOUGH_MEMORY, C::open, 7},
      {ERROR_SHARING_VIOLATION, C::create, 51},
      {ERROR_LOCK_VIOLATION, C::read, 51},
      {ERROR_INVALID_HANDLE, C::close, 51},
      {ERROR_WRITE_PROTECT, C::create, 70},  // 19: the critical-error codes from here
      {ERROR_NOT_READY, C::open, 71},
      {ERROR_CRC, C::read, 72},
      {ERROR_SECTOR_NOT_FOUND, C::read, 72},
      {ERROR_WRITE_FAULT, C::write, 72},
      {ERROR_GEN_FAILURE, C::read, 57},  // 31
      {ERROR_INVALID_PARAMETER, C::open, 51},
      {ERROR_FILE_NOT_FOUND, C::create, 76},  // for a create, a folder that is not there
      {ERROR_DISK_FULL, C::create, 75},       // no room for a new directory entry
      {ERROR_FILENAME_EXCED_RANGE, C::open, 76},
      {ERROR_DIRECTORY, C::create, 76},
      {ERROR_IO_DEVICE, C::read, 72},
      {ERROR_USER_MAPPED_FILE, C::create, 51},
      {ERROR_NO_SYSTEM_RESOURCES, C::open, 7},
      {ERROR_NOT_ENOUGH_QUOTA, C::read, 7},
      {ERROR_DEVICE_NOT_CONNECTED, C::open, 71},  // a drive that went away: not ready
      {ERROR_DISK_OPERATION_FAILED, C::read, 72},
      {ERROR_DISK_OPERATION_FAILED, C::write, 72},
      {ERROR_FILE_CORRUPT, C::read, 72},  // data errors
      {ERROR_DISK_CORRUPT, C::open, 72},
      {ERROR_CANT_RESOLVE_FILENAME, C::open, 76},  // too many levels of links
      {ERROR_INVALID_NAME, C::open, 76},
      {ERROR_BAD_PATHNAME, C::create, 76},
      {1295, C::create, 75},  // the disk quota, for a new directory entry
      {ERROR_DELETE_PENDING, C::create, 75},
      {12345, C::open, 51},
  };
  for (const Case& c : cases) {
    // A row that fails does not stop the loop; the Windows code printed with it tells which row it
    // was.
    EXPECT_EQ(error_number_of_host_status(status_for_windows_error(c.code, c.call)), c.number)
        << c.code;
  }
}

class WindowsFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    // GetTempPathW returns 0 when it fails. The fatal assertion then keeps the test's body from
    // running with an empty root_, under which the relative names would land in the current
    // directory.
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    // The process number keeps test programs that run side by side apart, and the test's name does
    // so for the tests within one process.
    root_ = fs::path(temp) / ("actrep-windows-" + std::to_string(::GetCurrentProcessId()) + "-" +
                              testing::UnitTest::GetInstance()->current_test_info()->name());
    // Windows uses process numbers again, so a run that was cut short may have left a folder of
    // the same name; its files would upset the checks for missing names.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override {
    std::error_code ignored;
    // Windows' ordinary delete refuses a file that has the read-only attribute, and one test sets
    // it on READONLY.BBS, so the attributes are reset before the folder is removed.
    for (const auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(root_, ignored);
  }

  // Binary mode keeps "\r\n" as the two bytes given. The stream is a temporary that closes at the
  // end of its statement, so the file is complete and no longer held when WindowsFiles opens it.
  void put(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  // A file that is missing or cannot be opened also gives "", so an expected "" shows an emptied
  // file only where something else shows that the file is there.
  std::string content(const std::string& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The names in a folder, as the file system keeps them.
  std::vector<std::string> names(const std::string& relative) {
    // The order of a directory walk is not specified; the callers compare folders that hold a
    // single file.
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(root_ / relative)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  }
  // Makes one read of at most 64 bytes, so it suits the short contents used here; a longer file
  // would come back cut. The checks are EXPECT because gtest's ASSERT macros return without a
  // value and cannot be used in a function that returns a string.
  std::string read_all(WindowsFiles& files, std::string_view dos_name) {
    HostHandle handle;
    EXPECT_TRUE(files.open_existing(dos_name, &handle).ok());
    std::string bytes(64, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(files.read(handle, bytes.data(), bytes.size(), &got).ok());
    EXPECT_TRUE(files.close(handle).ok());
    bytes.resize(got);
    return bytes;
  }
  // Opens a file past WindowsFiles, as another program would. `share` is what other openers are
  // still allowed: 0 shuts them all out while the handle is open. The caller checks for
  // INVALID_HANDLE_VALUE and closes the handle.
  HANDLE hold(const std::string& relative, DWORD access, DWORD share) {
    return ::CreateFileW((root_ / relative).c_str(), access, share, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  }

  fs::path root_;
};

// The folder and the file are both stored in other letters than the name asks for, so each part of
// the path has to be matched without regard to case.
TEST_F(WindowsFilesTest, FindsNamesByTheFileSystemsCaseRules) {
  put("wc30/Activity.001", "lower");
  WindowsFiles files(root_.string());
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "lower");
}

TEST_F(WindowsFilesTest, ReadsTheLogThatTheBoardHoldsOpenForWriting) {
  put("WC30/ACTIVITY.001", "a call,\r\n");
  // Windows lets a second open through only if its share mode allows the access the first handle
  // already has. The board's handle can write, so the open by WindowsFiles fails unless it shares
  // writing, even though it only reads.
  const HANDLE board =
      hold("WC30/ACTIVITY.001", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(board, INVALID_HANDLE_VALUE);
  WindowsFiles files(root_.string());
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "a call,\r\n");
  ::CloseHandle(board);
}

TEST_F(WindowsFilesTest, ReadAtLeavesThePositionAlone) {
  put("LOG", "0123456789");
  WindowsFiles files(root_.string());
  HostHandle handle;
  ASSERT_TRUE(files.open_existing("\\LOG", &handle).ok());
  char bytes[4];
  std::size_t got = 0;
  // Takes bytes 0 and 1, which leaves the position at 2 for the last read of this test.
  ASSERT_TRUE(files.read(handle, bytes, 2, &got).ok());
  EXPECT_EQ(std::string(bytes, got), "01");
  HostFailure failure;
  ASSERT_TRUE(files.read_at(handle, 6, bytes, 4, &got, failure).ok());
  EXPECT_EQ(std::string(bytes, got), "6789");
  // Offset 10 is just the end of the ten bytes and 99 is far beyond it; both succeed with nothing
  // read, since the end of a file is no failure.
  ASSERT_TRUE(files.read_at(handle, 10, bytes, 4, &got, failure).ok());
  EXPECT_EQ(got, 0u);
  ASSERT_TRUE(files.read_at(handle, 99, bytes, 4, &got, failure).ok());
  EXPECT_EQ(got, 0u);
  // Goes on from position 2 and gives "234". Had read_at() moved the position, the read would
  // start at the end or beyond it and give nothing.
  ASSERT_TRUE(files.read(handle, bytes, 3, &got).ok());
  EXPECT_EQ(std::string(bytes, got), "234");
  std::uint64_t size = 0;
  ASSERT_TRUE(files.size(handle, &size).ok());
  EXPECT_EQ(size, 10u);
  EXPECT_TRUE(files.close(handle).ok());
}

TEST_F(WindowsFilesTest, CreatesTheReportInCapitalsAndKeepsAnExistingName) {
  fs::create_directories(root_ / "wc30/disp");
  WindowsFiles files(root_.string());
  HostHandle handle;
  ASSERT_TRUE(files.create("\\WC30\\DISP\\HELLO9.BBS", &handle).ok());
  std::size_t put_bytes = 0;
  ASSERT_TRUE(files.write(handle, "ab\r\n", 4, &put_bytes).ok());
  EXPECT_EQ(put_bytes, 4u);
  ASSERT_TRUE(files.close(handle).ok());
  // Compares the name as the folder stores it; opening the file would not show its case.
  EXPECT_EQ(names("wc30/disp"), std::vector<std::string>{"HELLO9.BBS"});
  EXPECT_EQ(content("wc30/disp/HELLO9.BBS"), "ab\r\n");

  // Removed first, because writing to "hello9.bbs" while the name in capitals exists would reuse
  // that entry and keep the capitals.
  fs::remove(root_ / "wc30/disp/HELLO9.BBS");
  put("wc30/disp/hello9.bbs", "yesterday's longer report");
  ASSERT_TRUE(files.create("\\WC30\\DISP\\HELLO9.BBS", &handle).ok());
  // Three bytes over a report of 25: if create() did not empty the file, the old text from the
  // fourth byte on would still follow "new".
  ASSERT_TRUE(files.write(handle, "new", 3, &put_bytes).ok());
  ASSERT_TRUE(files.close(handle).ok());
  EXPECT_EQ(names("wc30/disp"), std::vector<std::string>{"hello9.bbs"});
  EXPECT_EQ(content("wc30/disp/hello9.bbs"), "new");
}

// Each failure is kept with the part of the path at fault and its host path, and the reason:
// the host's own words (nullptr in the table: Windows' text, which is the system's), or none
// where the refusal's kind is the whole fact.
TEST_F(WindowsFilesTest, FailuresOfOpeningAndCreatingAreKeptWithTheirHostPaths) {
  put("WC30/ACTIVITY.001", "log");
  put("WC30/DISP/READONLY.BBS", "keep");
  ::SetFileAttributesW((root_ / "WC30/DISP/READONLY.BBS").c_str(), FILE_ATTRIBUTE_READONLY);
  fs::create_directories(root_ / "WC30/DISP/FOLDER.BBS");
  using Kind = HostFailure::Kind;
  struct Case {
    const char* dos_name;
    bool create;
    ErrorNumber number;
    Kind kind;
    // The folder at fault as a DOS path, or "" where the last name itself is at fault.
    const char* folder;
    // Ends at the part at fault: for a report in "\WC30\DISP\NOWHERE" it stops at NOWHERE and
    // leaves out the file name.
    const char* path;    // under the root
    const char* reason;  // nullptr: Windows' own
  };
  const Case cases[] = {
      {"\\WC30\\MISSING.001", false, 53, Kind::call_failed, "", "\\WC30\\MISSING.001", nullptr},
      {"\\NOWHERE\\ACTIVITY.001", false, 76, Kind::missing_folder, "\\NOWHERE", "\\NOWHERE",
       nullptr},
      {"\\NOWHERE\\HELLO9.BBS", true, 76, Kind::missing_folder, "\\NOWHERE", "\\NOWHERE", nullptr},
      {"\\WC30\\DISP\\NOWHERE\\HELLO9.BBS", true, 76, Kind::missing_folder, "\\WC30\\DISP\\NOWHERE",
       "\\WC30\\DISP\\NOWHERE", nullptr},
      // A file as a folder of the path.
      {"\\WC30\\ACTIVITY.001\\HELLO9.BBS", true, 76, Kind::not_a_folder, "\\WC30\\ACTIVITY.001",
       "\\WC30\\ACTIVITY.001", ""},
      {"\\WC30\\DISP", false, 75, Kind::a_folder, "", "\\WC30\\DISP", ""},
      {"\\WC30\\DISP\\FOLDER.BBS", true, 75, Kind::a_folder, "", "\\WC30\\DISP\\FOLDER.BBS", ""},
      {"\\WC30\\DISP\\READONLY.BBS", true, 75, Kind::read_only, "", "\\WC30\\DISP\\READONLY.BBS",
       ""},
  };
  WindowsFiles files(root_.string());
  // root() carries the "\\?\" prefix, while failures hold paths in the shown form, so the root is
  // converted before the two are compared.
  const std::string root = shown_path(files.root());
  for (const Case& c : cases) {
    HostHandle handle = -1;
    const HostStatus status =
        c.create ? files.create(c.dos_name, &handle) : files.open_existing(c.dos_name, &handle);
    EXPECT_EQ(error_number_of_host_status(status), c.number) << c.dos_name;
    const HostFailure failure = files.last_failure();
    EXPECT_EQ(failure.kind, c.kind) << c.dos_name;
    EXPECT_EQ(failure.folder, c.folder) << c.dos_name;
    EXPECT_EQ(failure.path, root + c.path) << c.dos_name;
    if (c.reason != nullptr) {
      EXPECT_EQ(failure.reason, c.reason) << c.dos_name;
    } else {
      // The wording depends on the user's language, so only its presence can be checked.
      EXPECT_FALSE(failure.reason.empty()) << c.dos_name;
    }
  }
  // The refused create must not have emptied the file on its way to the refusal.
  EXPECT_EQ(content("WC30/DISP/READONLY.BBS"), "keep");
  // A call that succeeds leaves no record of an earlier failure.
  HostHandle log;
  ASSERT_TRUE(files.open_existing("\\WC30\\ACTIVITY.001", &log).ok());
  // The last row of the table left a read-only refusal behind, so an equal empty record shows that
  // the open cleared it.
  EXPECT_EQ(files.last_failure(), HostFailure{});
  EXPECT_TRUE(files.close(log).ok());
}

// A root that is missing, or is a file, is the fault: not the name's first folder. How the
// root was chosen goes with a failure that a wrong root explains, and with no other.
TEST_F(WindowsFilesTest, AWrongRootIsToldAsSuch) {
  put("FILE", "not a folder");
  // EMPTY exists but has no WC30, so the first folder of the name is missing; NO-DISP has WC30, so
  // the fault lies one level deeper, where the root is no longer in doubt.
  put("EMPTY/README", "");
  put("NO-DISP/WC30/ACTIVITY.001", "log");
  using Kind = HostFailure::Kind;
  struct Case {
    const char* root;  // under the test's folder, or as it stands where it is quoted
    const char* dos_name;
    Kind kind;
    const char* folder;
    bool told_how_chosen;
  };
  const Case cases[] = {
      {"NOWHERE", "\\WC30\\ACTIVITY.001", Kind::missing_root, "\\", true},
      {"NOWHERE", "\\WC30\\DISP\\HELLO9.BBS", Kind::missing_root, "\\", true},
      {"FILE", "\\WC30\\ACTIVITY.001", Kind::not_a_folder, "\\", true},
      {"FILE", "\\WC30\\DISP\\HELLO9.BBS", Kind::not_a_folder, "\\", true},
      {"\"C:\\My Board\\C\"", "\\WC30\\ACTIVITY.001", Kind::missing_root, "\\", true},
      {"EMPTY", "\\WC30\\ACTIVITY.001", Kind::missing_folder, "\\WC30", true},
      {"NO-DISP", "\\WC30\\DISP\\HELLO9.BBS", Kind::missing_folder, "\\WC30\\DISP", false},
  };
  for (const Case& c : cases) {
    // The quoted row keeps its quotation marks as part of the root. Windows allows them in no file
    // name, so that root cannot exist.
    const std::string root = c.root[0] == '"' ? std::string(c.root) : (root_ / c.root).string();
    const DriveRootSetting setting{DriveRootSetting::Kind::set, root, {}};
    WindowsFiles files(root, setting);
    HostHandle handle = -1;
    const bool create = std::string_view(c.dos_name).ends_with(".BBS");
    const HostStatus status =
        create ? files.create(c.dos_name, &handle) : files.open_existing(c.dos_name, &handle);
    EXPECT_EQ(error_number_of_host_status(status), 76) << c.root << ", " << c.dos_name;
    const HostFailure failure = files.last_failure();
    EXPECT_EQ(failure.kind, c.kind) << c.root << ", " << c.dos_name;
    EXPECT_EQ(failure.folder, c.folder) << c.root << ", " << c.dos_name;
    // For the root, the failure's path is the root alone with no backslash added; for a folder
    // such as "\WC30" the DOS path is simply appended.
    const std::string under = std::string(c.folder) == "\\" ? "" : c.folder;
    EXPECT_EQ(failure.path, shown_path(files.root()) + under) << c.root << ", " << c.dos_name;
    // Where the choice of root does not explain the failure, the record has to hold a default
    // setting, although this object was given a real one.
    EXPECT_EQ(failure.root_setting, c.told_how_chosen ? setting : DriveRootSetting{})
        << c.root << ", " << c.dos_name;
  }
}

TEST(WindowsText, ReasonsAndPathsAsTheSysopReadsThem) {
  const std::string reason = windows_reason(ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(reason.find_last_of("\r\n"), std::string::npos) << reason;
  EXPECT_NE(reason.back(), ' ') << reason;
  // 0x7FFFFFF0 is a code the system has no text for; the fallback prints it in decimal, without a
  // sign.
  EXPECT_EQ(windows_reason(0x7FFFFFF0u), "Windows error 2147483632");
  struct Case {
    const wchar_t* path;
    const char* shown;
  };
  // The long form of a share, "\\?\UNC\server", has to get its two leading backslashes back and
  // not just lose four characters. The last row checks the encoding: U+00E9 becomes the two bytes
  // C3 A9.
  const Case cases[] = {
      {L"\\\\?\\C:\\DOSBox\\C", "C:\\DOSBox\\C"},
      {L"\\\\?\\UNC\\server\\board\\C", "\\\\server\\board\\C"},
      {L"C:\\DOSBox", "C:\\DOSBox"},
      {L"C:\\Jos\u00e9\\C", "C:\\Jos\xc3\xa9\\C"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_path(c.path), c.shown) << c.shown;
}

TEST_F(WindowsFilesTest, AReportHeldWithoutSharingIsASharingConflict) {
  put("WC30/DISP/HELLO9.BBS", "shown to a caller");
  // With a share mode of 0 even a reader's handle blocks the create.
  const HANDLE other = hold("WC30/DISP/HELLO9.BBS", GENERIC_READ, 0);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  WindowsFiles files(root_.string());
  HostHandle handle;
  EXPECT_EQ(error_number_of_host_status(files.create("\\WC30\\DISP\\HELLO9.BBS", &handle)), 51);
  EXPECT_EQ(files.last_failure().kind, HostFailure::Kind::locked);
  ::CloseHandle(other);
  // Read only after the other handle is closed; while it is held, this open would be refused too
  // and the content would seem empty.
  EXPECT_EQ(content("WC30/DISP/HELLO9.BBS"), "shown to a caller");
}

TEST_F(WindowsFilesTest, TheReportIsNeverTheLog) {
  put("WC30/ACTIVITY.001", "a call\r\n");
  fs::create_directories(root_ / "WC30/DISP");
  // A hard link gives one file two names with nothing in the paths to show it, so a comparison of
  // paths would miss it; only the file's identity on its volume tells.
  ASSERT_TRUE(::CreateHardLinkW((root_ / "WC30/DISP/HELLO9.BBS").c_str(),
                                (root_ / "WC30/ACTIVITY.001").c_str(), nullptr));
  WindowsFiles files(root_.string());
  HostHandle log;
  ASSERT_TRUE(files.open_existing("\\WC30\\ACTIVITY.001", &log).ok());
  HostHandle report;
  EXPECT_EQ(error_number_of_host_status(files.create("\\WC30\\DISP\\HELLO9.BBS", &report)), 75);
  EXPECT_EQ(files.last_failure().kind, HostFailure::Kind::same_as_read);
  // The record names the log by the path it was opened by, beside the path of the refused report.
  EXPECT_EQ(files.last_failure().other, shown_path(files.root()) + "\\WC30\\ACTIVITY.001");
  EXPECT_EQ(content("WC30/ACTIVITY.001"), "a call\r\n");
  ASSERT_TRUE(files.close(log).ok());
  // Once the log is closed, that name is an ordinary report again.
  ASSERT_TRUE(files.create("\\WC30\\DISP\\HELLO9.BBS", &report).ok());
  EXPECT_TRUE(files.close(report).ok());
  // "" is proof here, since the create succeeded: it emptied the file that held "a call\r\n".
  EXPECT_EQ(content("WC30/DISP/HELLO9.BBS"), "");
}

// With no memory left at any allocation of an open or a create, the call reports DOS's
// insufficient memory, throws nothing and leaves no handle open: the log can then be opened
// without sharing, and no report has been created. Each allocation fails in turn until the call
// needs no more.
TEST_F(WindowsFilesTest, NoMemoryIsInsufficientMemory) {
  put("WC30/ACTIVITY.001", "log");
  fs::create_directories(root_ / "WC30/DISP");
  for (const bool create : {false, true}) {
    const std::string relative = create ? "WC30/DISP/HELLO9.BBS" : "WC30/ACTIVITY.001";
    // There is no upper bound: the loop ends when a call succeeds because the failing allocation
    // lies beyond the last one it makes, or at the assertion at its foot.
    for (std::size_t failing = 0;; ++failing) {
      // A new object each round, made before the faults are armed, so that its constructor is
      // spared and no slot reserved by an earlier round hides an allocation.
      WindowsFiles files(root_.string());
      HostHandle handle = -1;
      allocation_faults::arm(failing, true);
      const HostStatus status = create ? files.create("\\WC30\\DISP\\HELLO9.BBS", &handle)
                                       : files.open_existing("\\WC30\\ACTIVITY.001", &handle);
      // Disarmed before any check, since the checks allocate too. `made` is the number of
      // allocations counted during the call.
      const std::size_t made = allocation_faults::disarm();
      if (status.ok()) {
        EXPECT_TRUE(files.close(handle).ok());
        // A success in round 0 would mean that no allocation was ever made to fail and the test
        // had shown nothing.
        EXPECT_GT(failing, 0u) << "the call allocates nothing";
        break;
      }
      EXPECT_EQ(status, HostStatus::dos(dos_code::kInsufficientMemory))
          << create << ", allocation " << failing;
      if (create) {
        EXPECT_FALSE(fs::exists(root_ / relative)) << "allocation " << failing;
      } else {
        // `files` is still alive here, so its destructor cannot have closed a forgotten handle; an
        // open that shares nothing succeeds only when no other handle to the log is left.
        const HANDLE alone = hold(relative, GENERIC_READ, 0);
        EXPECT_NE(alone, INVALID_HANDLE_VALUE) << "a handle was left open: allocation " << failing;
        ::CloseHandle(alone);
      }
      // Allocations count from 0, so a failure in round 2 needs at least 3 of them. Fewer means
      // the call failed for another reason, and the loop would never end.
      ASSERT_LT(failing, made) << "the call failed without running out of memory";
    }
  }
  EXPECT_EQ(content("WC30/ACTIVITY.001"), "log");
}

TEST_F(WindowsFilesTest, NamesStayUnderTheRoot) {
  WindowsFiles files(root_.string());
  std::wstring path;
  // The two leading ".." have nothing to remove and are dropped, "." is skipped, and the later
  // ".." takes away X, which leaves WC30 and ACTIVITY.001. None of these exist in the folder: the
  // path is worked out from the name alone.
  ASSERT_TRUE(files.host_path("\\..\\..\\WC30\\.\\X\\..\\ACTIVITY.001", &path).ok());
  EXPECT_EQ(path, files.root() + L"\\WC30\\ACTIVITY.001");
  EXPECT_EQ(path.rfind(L"\\\\?\\", 0), 0u);
  // A ".." at the root is dropped when a file name follows, as above, but a name with nothing
  // after it is refused.
  EXPECT_EQ(error_number_of_host_status(files.host_path("\\..", &path)), 76);
}

TEST_F(WindowsFilesTest, HandlesThatNameNothingAreRefused) {
  // Nothing has been opened, so no number is valid: 7 is past the end, -1 is negative, and 0 is
  // the number a first file might have had. Each has to be refused before any slot is looked at.
  WindowsFiles files(root_.string());
  char byte;
  std::size_t n = 0;
  EXPECT_EQ(error_number_of_host_status(files.read(7, &byte, 1, &n)), 51);
  EXPECT_EQ(error_number_of_host_status(files.write(-1, "x", 1, &n)), 51);
  EXPECT_EQ(error_number_of_host_status(files.close(0)), 51);
}

}  // namespace
}  // namespace actrep
