#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/environment.h"

namespace actrep {
namespace {

// ACTREP_ROOT as a case has it (nullopt: unset) for the life of one object; then as before.
class RootVariable {
 public:
  explicit RootVariable(const std::optional<std::string>& value) {
    if (const char* was = std::getenv("ACTREP_ROOT")) was_ = was;
    if (value) {
      ::setenv("ACTREP_ROOT", value->c_str(), 1);
    } else {
      ::unsetenv("ACTREP_ROOT");
    }
  }
  ~RootVariable() {
    if (was_) {
      ::setenv("ACTREP_ROOT", was_->c_str(), 1);
    } else {
      ::unsetenv("ACTREP_ROOT");
    }
  }

 private:
  std::optional<std::string> was_;
};

// How the root setting is read: unset, empty and set apart, and the first argument named
// only where it is a folder that exists.
TEST(PosixEnvironment, TheRootSettingIsReadAsGiven) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("actrep-env-" + std::to_string(::getpid()));
  fs::create_directories(dir / "c");
  std::ofstream(dir / "a-file") << "x";
  const std::string folder = (dir / "c").string();
  const std::string file = (dir / "a-file").string();
  using Kind = DriveRootSetting::Kind;
  const struct {
    std::optional<std::string> root;
    std::string argument;
    DriveRootSetting expected;
  } cases[] = {
      {std::nullopt, "", {Kind::unset, "", ""}},
      {std::nullopt, folder, {Kind::unset, "", folder}},
      {std::nullopt, file, {Kind::unset, "", ""}},
      {std::nullopt, (dir / "missing").string(), {Kind::unset, "", ""}},
      {std::nullopt, "-" + folder, {Kind::unset, "", ""}},
      {"", folder, {Kind::empty, "", folder}},
      {"", file, {Kind::empty, "", ""}},
      {"/srv/bbz/c", "", {Kind::set, "/srv/bbz/c", ""}},
      {"/srv/bbz/c", folder, {Kind::set, "/srv/bbz/c", folder}},
      {" /srv/c ", file, {Kind::set, " /srv/c ", ""}},
  };
  for (const auto& c : cases) {
    const RootVariable root(c.root);
    EXPECT_EQ(drive_root_setting(c.argument), c.expected)
        << (c.root ? "ACTREP_ROOT=" + *c.root : "unset") << ", argument " << c.argument;
    EXPECT_EQ(drive_root(), c.root && !c.root->empty() ? *c.root : "/");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace actrep
