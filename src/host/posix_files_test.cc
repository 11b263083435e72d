#include "host/posix_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace actrep {
namespace {

namespace fs = std::filesystem;

class PosixFilesTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/actrep-posix-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void put(const std::string& relative, const std::string& content) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << content;
  }
  std::string content(const std::string& relative) {
    std::ifstream in(root_ / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string read_all(PosixFiles& files, std::string_view dos_name) {
    HostHandle handle;
    EXPECT_TRUE(files.open_existing(dos_name, &handle).ok());
    std::string bytes(64, '\0');
    std::size_t got = 0;
    EXPECT_TRUE(files.read(handle, bytes.data(), bytes.size(), &got).ok());
    EXPECT_TRUE(files.close(handle).ok());
    bytes.resize(got);
    return bytes;
  }

  fs::path root_;
};

TEST_F(PosixFilesTest, FindsNamesWithoutRegardToCase) {
  put("wc30/Activity.001", "lower");
  PosixFiles files(root_.string());
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "lower");
}

TEST_F(PosixFilesTest, ExactMatchFirstThenTheOneThatSortsFirst) {
  put("WC30/activity.001", "a");
  put("WC30/Activity.001", "b");
  PosixFiles files(root_.string());
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "b");  // "A" sorts before "a"
  put("WC30/ACTIVITY.001", "exact");
  EXPECT_EQ(read_all(files, "\\WC30\\ACTIVITY.001"), "exact");
}

TEST_F(PosixFilesTest, CreatesInCapitalsOrReusesTheEntryThatMatches) {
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
  EXPECT_FALSE(fs::exists(root_ / "wc30/disp/OTHER.BBS"));
}

TEST_F(PosixFilesTest, FailuresInDosTerms) {
  put("WC30/ACTIVITY.001", "log");
  put("WC30/PLAIN", "a file");
  fs::create_directories(root_ / "WC30/ADIR");
  put("WC30/DISP/LOCKED.BBS", "keep me");
  fs::permissions(root_ / "WC30/DISP/LOCKED.BBS", fs::perms::owner_read | fs::perms::group_read);
  PosixFiles files(root_.string());
  struct Case {
    bool create;
    const char* name;
    HostStatus status;
  };
  const Case cases[] = {
      {false, "\\WC30\\MISSING", HostStatus::dos(dos_code::kFileNotFound)},
      {false, "\\NOPE\\ACTIVITY.001", HostStatus::dos(dos_code::kPathNotFound)},
      {true, "\\NOPE\\HELLO9.BBS", HostStatus::dos(dos_code::kPathNotFound)},
      {false, "\\WC30\\PLAIN\\X", HostStatus::dos(dos_code::kPathNotFound)},
      {true, "\\WC30\\PLAIN\\X", HostStatus::dos(dos_code::kPathNotFound)},
      {false, "\\WC30\\ADIR", HostStatus::dos(dos_code::kAccessDenied)},
      {true, "\\WC30\\ADIR", HostStatus::dos(dos_code::kAccessDenied)},
      {true, "\\WC30\\DISP\\LOCKED.BBS", HostStatus::dos(dos_code::kAccessDenied)},
      {false, "\\", HostStatus::dos(dos_code::kPathNotFound)},
  };
  for (const Case& c : cases) {
    HostHandle handle = -1;
    const HostStatus status =
        c.create ? files.create(c.name, &handle) : files.open_existing(c.name, &handle);
    EXPECT_EQ(status, c.status) << (c.create ? "create " : "open ") << c.name;
  }
  EXPECT_EQ(content("WC30/DISP/LOCKED.BBS"), "keep me");
}

// What the host tells of each failure: the folder at fault, the host path tried, the reason.
TEST_F(PosixFilesTest, LastFailureTellsWhatWentWrong) {
  using Kind = HostFailure::Kind;
  put("WC30/ACTIVITY.001", "log");
  put("WC30/PLAIN", "a file");
  fs::create_directories(root_ / "WC30/ADIR");
  put("WC30/DISP/LOCKED.BBS", "keep me");
  fs::permissions(root_ / "WC30/DISP/LOCKED.BBS", fs::perms::owner_read);
  const std::string not_found = std::strerror(ENOENT);
  struct Case {
    const char* root;  // under the test's folder
    bool create;
    const char* name;
    HostFailure expected;  // its path under the test's folder
  };
  const Case cases[] = {
      {"", false, "\\WC30\\MISSING", {Kind::call_failed, "", "WC30/MISSING", not_found}},
      {"", false, "\\NOPE\\ACTIVITY.001", {Kind::missing_folder, "\\NOPE", "NOPE", not_found}},
      {"",
       true,
       "\\WC30\\NOPE\\HELLO9.BBS",
       {Kind::missing_folder, "\\WC30\\NOPE", "WC30/NOPE", not_found}},
      {"", false, "\\WC30\\PLAIN\\X", {Kind::not_a_folder, "\\WC30\\PLAIN", "WC30/PLAIN", ""}},
      {"", true, "\\WC30\\PLAIN\\X", {Kind::not_a_folder, "\\WC30\\PLAIN", "WC30/PLAIN", ""}},
      {"",
       false,
       "\\WC30\\ADIR",
       {Kind::call_failed, "", "WC30/ADIR", "it is a folder, not a file"}},
      {"",
       true,
       "\\WC30\\ADIR",
       {Kind::call_failed, "", "WC30/ADIR", "it is a folder, not a file"}},
      {"",
       true,
       "\\WC30\\DISP\\LOCKED.BBS",
       {Kind::call_failed, "", "WC30/DISP/LOCKED.BBS", "it is read-only: no one may write it"}},
      // A root that is missing, or a file: the name's own folders are not blamed.
      {"MISSING", false, "\\WC30\\ACTIVITY.001", {Kind::missing_root, "\\", "MISSING", not_found}},
      {"WC30/PLAIN/C", true, "\\WC30\\X", {Kind::missing_root, "\\", "WC30/PLAIN/C", not_found}},
      {"WC30/PLAIN", false, "\\WC30\\ACTIVITY.001", {Kind::not_a_folder, "\\", "WC30/PLAIN", ""}},
  };
  for (const Case& c : cases) {
    PosixFiles files((root_ / c.root).string());
    HostHandle handle = -1;
    const HostStatus status =
        c.create ? files.create(c.name, &handle) : files.open_existing(c.name, &handle);
    EXPECT_FALSE(status.ok()) << c.name;
    HostFailure expected = c.expected;
    expected.path = (root_ / expected.path).string();
    EXPECT_EQ(files.last_failure(), expected)
        << (c.create ? "create " : "open ") << c.name << " under " << c.root;
  }
}

TEST_F(PosixFilesTest, DotDotStopsAtTheRoot) {
  put("WC30/ACTIVITY.001", "log");
  PosixFiles files((root_ / "WC30").string());
  HostHandle handle;
  EXPECT_EQ(files.open_existing("\\..\\WC30\\ACTIVITY.001", &handle),
            HostStatus::dos(dos_code::kPathNotFound));
  EXPECT_EQ(read_all(files, "\\X\\..\\.\\ACTIVITY.001"), "log");
}

TEST_F(PosixFilesTest, FullDiskIsAWriteThatTakesFewerBytes) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  fs::create_directories(root_ / "D");
  fs::create_symlink("/dev/full", root_ / "D/FULL");
  PosixFiles files(root_.string());
  HostHandle handle;
  ASSERT_TRUE(files.create("\\D\\FULL", &handle).ok());
  std::size_t put_bytes = 99;
  EXPECT_TRUE(files.write(handle, "abc", 3, &put_bytes).ok());
  EXPECT_EQ(put_bytes, 0u);
  EXPECT_EQ(files.last_failure(), (HostFailure{HostFailure::Kind::call_failed, "",
                                               (root_ / "D/FULL").string(), "the disk is full"}));
  EXPECT_TRUE(files.close(handle).ok());
}

}  // namespace
}  // namespace actrep
