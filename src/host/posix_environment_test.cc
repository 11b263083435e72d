/*
 * Runs the environment readers against tables of cases by changing this process's real variables.
 * Each row sets its variables, calls the reader and compares the result. The values found
 * beforehand are put back, so that other tests in the same process see them unchanged. The root
 * cases also need a real folder and file, which are made under the temporary directory and removed
 * at the end.
 */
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
    // The value is copied into a string, as the pointer from getenv may not outlive the setenv
    // below.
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
  // The process id keeps test runs at the same time from sharing, and removing, one folder.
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
    // Lives for one turn of the loop, so the former value is back before the next case saves it
    // again.
    const RootVariable root(c.root);
    EXPECT_EQ(drive_root_setting(c.argument), c.expected)
        << (c.root ? "ACTREP_ROOT=" + *c.root : "unset") << ", argument " << c.argument;
    // The setting tells empty from unset, but the root itself is "/" for both; " /srv/c " keeps
    // its blanks.
    EXPECT_EQ(drive_root(), c.root && !c.root->empty() ? *c.root : "/");
  }
  fs::remove_all(dir);
}

// The locale's character set, from the first of LC_ALL, LC_CTYPE and LANG that is set.
TEST(PosixEnvironment, ATerminalShowsUtf8WhereTheLocaleSaysSo) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "fr_FR.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "ru_RU.KOI8-R", false},
      {nullptr, nullptr, "C", false},
      {nullptr, "C", "C.UTF-8", false},
      {"POSIX", "C.UTF-8", "C.UTF-8", false},
      {"", "en_US.UTF-8", "C", true},
  };
  // A null value removes the variable, which differs from setting it to "": in the last row the
  // empty LC_ALL is passed over and LC_CTYPE decides, whatever LANG says.
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  std::optional<std::string> saved[3];
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (int i = 0; i < 3; ++i) {
    if (const char* was = std::getenv(names[i])) saved[i] = was;
  }
  for (const auto& c : cases) {
    set("LC_ALL", c.lc_all);
    set("LC_CTYPE", c.lc_ctype);
    set("LANG", c.lang);
    // EXPECT_EQ lets the loop go on after a mismatch, so the restore below is still reached.
    EXPECT_EQ(locale_shows_utf8(), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 3; ++i) set(names[i], saved[i] ? saved[i]->c_str() : nullptr);
}

}  // namespace
}  // namespace actrep
