// The environment on Windows: the process's environment block, in UTF-8.
#include <windows.h>

#include <string>

#include "host/environment.h"
#include "host/windows_text.h"

namespace actrep {

std::string drive_root() {
  // GetEnvironmentVariableW gives the length with the terminating zero when the buffer is
  // too small, and 0 when the variable is unset or empty.
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD n =
        ::GetEnvironmentVariableW(L"ACTREP_ROOT", value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) break;
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);
  }
  // The root of the current drive, as DOS resolves "\WC30\...": "C:\", or "\\server\share\"
  // when the current directory is on a share.
  wchar_t root[MAX_PATH];
  const DWORD n = ::GetFullPathNameW(L"\\", MAX_PATH, root, nullptr);
  if (n == 0 || n >= MAX_PATH) return "\\";
  return narrow(root);
}

std::vector<std::string_view> environment_entries() {
  // The entries are copied once, in UTF-8, and kept for the life of the process.
  static const std::vector<std::string> copies = [] {
    std::vector<std::string> entries;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (block == nullptr) return entries;
    for (const wchar_t* entry = block; *entry != L'\0';) {
      const std::wstring_view text(entry);
      entries.push_back(narrow(text));
      entry += text.size() + 1;
    }
    ::FreeEnvironmentStringsW(block);
    return entries;
  }();
  std::vector<std::string_view> entries(copies.begin(), copies.end());
  return entries;
}

}  // namespace actrep
