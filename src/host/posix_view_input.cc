// actrep-view's arguments and file on a POSIX host: names are bytes, given and opened as they
// are.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/view_input.h"

namespace actrep {

std::vector<std::string> view_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::FILE* open_view_file(const std::string& path, ViewOpenFailure* failure) {
  // A directory opens like a file but reads as nothing; it is refused rather than shown empty.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    *failure = {ViewOpenFailure::Kind::a_folder, {}};
    return nullptr;
  }
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    const int error = errno;
    *failure = {error == ENOENT ? ViewOpenFailure::Kind::missing : ViewOpenFailure::Kind::other,
                error != 0 ? std::strerror(error) : "cannot open it"};
  }
  return file;
}

}  // namespace actrep
