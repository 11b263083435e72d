// The environment on Windows: the process's environment block, in UTF-8.
#include <windows.h>

#include <optional>
#include <string>

#include "host/environment.h"
#include "host/windows_text.h"

namespace actrep {

namespace {

// ACTREP_ROOT in UTF-8, or nothing when it is unset; empty when it is set to nothing.
std::optional<std::string> root_variable() {
  // GetEnvironmentVariableW gives the length with the terminating zero when the buffer is
  // too small, and 0 when the variable is unset (the last error then says so) or empty.
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n =
        ::GetEnvironmentVariableW(L"ACTREP_ROOT", value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return narrow(value);
    }
    value.resize(n);
  }
}

// The root of the current drive, as DOS resolves "\WC30\...": "C:\", or "\\server\share\"
// when the current directory is on a share.
std::string current_drive_root() {
  wchar_t root[MAX_PATH];
  const DWORD n = ::GetFullPathNameW(L"\\", MAX_PATH, root, nullptr);
  if (n == 0 || n >= MAX_PATH) return "\\";
  return narrow(root);
}

}  // namespace

std::string drive_root() {
  std::optional<std::string> root = root_variable();
  return root.has_value() && !root->empty() ? *root : current_drive_root();
}

DriveRootSetting drive_root_setting(std::string_view first_argument) {
  using Kind = DriveRootSetting::Kind;
  std::optional<std::string> root = root_variable();
  DriveRootSetting setting{!root.has_value() ? Kind::unset
                           : root->empty()   ? Kind::empty
                                             : Kind::set,
                           root.value_or(std::string()),
                           {}};
  if (setting.kind != Kind::set) setting.unset_root = current_drive_root();
  // The argument as the C run-time gave it, in the ANSI code page.
  const std::string argument(first_argument);
  const DWORD attributes =
      argument.empty() || argument.starts_with('-') || argument.starts_with('/')
          ? INVALID_FILE_ATTRIBUTES
          : ::GetFileAttributesA(argument.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    setting.ignored_folder = argument;
  }
  return setting;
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
