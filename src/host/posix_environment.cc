/*
 * Answers from the process environment, read afresh at each call. The drive root has two readers:
 * one turns unset and empty alike into "/", the other keeps them apart. The rest judge the
 * locale's character set and list the raw entries.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "host/environment.h"

extern char** environ;

namespace actrep {

std::string drive_root() {
  const char* root = std::getenv("ACTREP_ROOT");
  if (root == nullptr || *root == '\0') return "/";
  return root;
}

DriveRootSetting drive_root_setting(std::string_view first_argument) {
  using Kind = DriveRootSetting::Kind;
  const char* root = std::getenv("ACTREP_ROOT");
  DriveRootSetting setting{root == nullptr ? Kind::unset
                           : *root == '\0' ? Kind::empty
                                           : Kind::set,
                           root == nullptr ? "" : root,
                           {}};
  struct stat st;
  const std::string argument(first_argument);
  // stat follows links, so a link to a folder counts as a folder.
  if (!argument.empty() && !argument.starts_with('-') && ::stat(argument.c_str(), &st) == 0 &&
      S_ISDIR(st.st_mode)) {
    setting.ignored_folder = argument;
  }
  return setting;
}

bool locale_shows_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, but the first non-empty one decides alone: LC_CTYPE=C
    // gives false even when LANG is C.UTF-8.
    if (value == nullptr || *value == '\0') continue;
    // The character set follows the first '.', up to a modifier ("@euro").
    std::string_view locale = value;
    const std::size_t dot = locale.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view codeset = locale.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    std::string lower;
    for (const char c : codeset) {
      if (c != '-') lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return lower == "utf8";
  }
  return false;
}

// The views point into the environment's own strings, so a later setenv or unsetenv may leave them
// dangling.
std::vector<std::string_view> environment_entries() {
  std::vector<std::string_view> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

}  // namespace actrep
