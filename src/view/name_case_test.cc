/*
 * Runs find_case_mismatch on a real folder tree, rebuilt for each test, with paths that fail by
 * case, paths that fail otherwise and one that exists.
 */
#include "view/name_case.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace actrep {
namespace {

namespace fs = std::filesystem;

// A drive's folders, WC30/DISP/HELLO9.BBS, in a fresh temporary folder.
class FindCaseMismatch : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ =
        fs::temp_directory_path() /
        ("actrep-name-case-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that ended before TearDown may have left this folder behind.
    fs::remove_all(root_);
    fs::create_directories(root_ / "WC30" / "DISP");
    std::ofstream(root_ / "WC30" / "DISP" / "HELLO9.BBS") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string at(const std::string& rest) const { return (root_ / rest).string(); }
  fs::path root_;
};

TEST_F(FindCaseMismatch, NamesTheFirstPartThatDiffersOnlyInCase) {
  // Where case is ignored, "wc30" exists, so the walk would pass it and find no mismatch.
  if (fs::exists(at("wc30"))) GTEST_SKIP() << "this file system does not tell case apart";
  struct Case {
    const char* path;
    const char* given;
    const char* found;
  };
  // The first row has two wrong parts, but the walk stops at "wc30" and does not reach "disp".
  const Case cases[] = {
      {"wc30/disp/HELLO9.BBS", "wc30", "WC30"},
      {"WC30/Disp/hello9.bbs", "Disp", "DISP"},
      {"WC30/DISP/hello9.bbs", "hello9.bbs", "HELLO9.BBS"},
  };
  for (const Case& c : cases) {
    const std::optional<CaseMismatch> mismatch = find_case_mismatch(at(c.path));
    ASSERT_TRUE(mismatch.has_value()) << c.path;
    EXPECT_EQ(mismatch->given, c.given) << c.path;
    EXPECT_EQ(mismatch->found, c.found) << c.path;
  }
}

TEST_F(FindCaseMismatch, NothingWhereCaseIsNotWhatFailed) {
  // HELLO8 differs by a digit; WC31 has no twin, so "disp" is not reached; HELLO9.BBS is a file
  // and cannot be listed to look for "more".
  for (const char* path : {"WC30/DISP/HELLO9.BBS", "WC30/DISP/HELLO8.BBS", "WC31/disp/HELLO9.BBS",
                           "WC30/DISP/HELLO9.BBS/more"}) {
    EXPECT_FALSE(find_case_mismatch(at(path)).has_value()) << path;
  }
}

}  // namespace
}  // namespace actrep
