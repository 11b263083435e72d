#include "host/environment.h"

#include <cstdlib>

extern char** environ;

namespace actrep {

std::string drive_root() {
  const char* root = std::getenv("ACTREP_ROOT");
  if (root == nullptr || *root == '\0') return "/";
  return root;
}

std::vector<std::string_view> environment_entries() {
  std::vector<std::string_view> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    entries.emplace_back(*entry);
  }
  return entries;
}

}  // namespace actrep
