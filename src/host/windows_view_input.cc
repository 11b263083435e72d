// actrep-view's arguments and file on Windows: the command line in UTF-16, as Windows keeps
// it, and the file opened by its UTF-16 name.
#include <windows.h>
// After windows.h, whose declarations it takes.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include "host/view_input.h"
#include "host/windows_files.h"
#include "host/windows_text.h"

namespace actrep {

std::vector<std::string> view_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

std::FILE* open_view_file(const std::string& path, ViewOpenFailure* failure) {
  const std::wstring name = widen(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *failure = {ViewOpenFailure::Kind::a_folder, {}};
    return nullptr;
  }
  // Shared for every use, as the board or actrep may be writing it while it is shown.
  HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    *failure = {error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                    ? ViewOpenFailure::Kind::missing
                    : ViewOpenFailure::Kind::other,
                windows_reason(error)};
    return nullptr;
  }
  const int descriptor =
      ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  std::FILE* file = descriptor != -1 ? ::_fdopen(descriptor, "rb") : nullptr;
  if (file == nullptr) {
    if (descriptor != -1) {
      ::_close(descriptor);
    } else {
      ::CloseHandle(handle);
    }
    *failure = {ViewOpenFailure::Kind::other, windows_reason(ERROR_NOT_ENOUGH_MEMORY)};
  }
  return file;
}

}  // namespace actrep
