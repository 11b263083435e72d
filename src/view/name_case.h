// Why a host path that does not exist may still look right to the sysop: its names are taken
// as they stand, and on a file system that tells case apart "wc30" is not the folder "WC30".
// The board's own paths are DOS names in any case; actrep looks them up without regard to
// case, while actrep-view takes a host path as given and says so where case is what failed.
#ifndef ACTREP_VIEW_NAME_CASE_H_
#define ACTREP_VIEW_NAME_CASE_H_

#include <optional>
#include <string>

namespace actrep {

struct CaseMismatch {
  std::string given;  // the first part of the path that is missing, as given
  std::string found;  // the name in the same folder that differs from it only in case
};

// For a path that does not exist: its first missing part, where the folder that should hold
// it holds a name that differs only in the case of ASCII letters; nothing otherwise (the
// path exists, or no such name is there, or a folder cannot be read).
std::optional<CaseMismatch> find_case_mismatch(const std::string& path);

}  // namespace actrep

#endif  // ACTREP_VIEW_NAME_CASE_H_
