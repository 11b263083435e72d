// What actrep-view takes from the host: its arguments, and the file it shows, opened by the
// name the sysop gave. One for each host: posix_view_input.cc and windows_view_input.cc.
//
// On Windows the arguments come as Windows gives them, in UTF-16, and are turned into UTF-8,
// so that a name such as C:\Users\Łukasz\... reaches the file as it was typed whatever the
// code page; the file is then opened by that name in UTF-16 again, and a failure gives
// Windows' own reason.
#ifndef ACTREP_HOST_VIEW_INPUT_H_
#define ACTREP_HOST_VIEW_INPUT_H_

#include <cstdio>
#include <string>
#include <vector>

namespace actrep {

// Why a file could not be opened for reading.
struct ViewOpenFailure {
  enum class Kind { a_folder, missing, other };
  Kind kind = Kind::other;
  std::string reason;  // the host's own words, empty for a folder
};

// The program's arguments after its name: on POSIX as they were given, on Windows in UTF-8.
std::vector<std::string> view_arguments(int argc, char** argv);

// `path` opened for reading its bytes as they are, or nullptr with `failure` told.
std::FILE* open_view_file(const std::string& path, ViewOpenFailure* failure);

}  // namespace actrep

#endif  // ACTREP_HOST_VIEW_INPUT_H_
