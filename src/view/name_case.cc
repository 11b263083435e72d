/*
 * Walks a path from its root, one part at a time, and at the first missing part scans the folder
 * reached so far for a name that differs only in ASCII case.
 */
#include "view/name_case.h"

#include <filesystem>
#include <system_error>

namespace actrep {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_but_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<CaseMismatch> find_case_mismatch(const std::string& path) {
  namespace fs = std::filesystem;
  const fs::path given(path);
  fs::path folder = given.root_path();
  for (const fs::path& part : given.relative_path()) {
    const fs::path next = folder / part;
    std::error_code error;
    // symlink_status does not follow a link in the last place, so a dangling link counts as
    // present.
    if (fs::exists(fs::symlink_status(next, error))) {
      folder = next;
      continue;
    }
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    const std::string name = part.string();
    // A relative path has no root, so folder is still empty when its first part is missing; "."
    // lists the current folder instead.
    fs::directory_iterator entries(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
      std::string found = entries->path().filename().string();
      if (same_but_case(found, name)) return CaseMismatch{name, std::move(found)};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace actrep
