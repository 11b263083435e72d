// The process environment, as the program sees it on the host.
#ifndef ACTREP_HOST_ENVIRONMENT_H_
#define ACTREP_HOST_ENVIRONMENT_H_

#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"

namespace actrep {

// The host directory that stands for the root of the current DOS drive: the value of
// ACTREP_ROOT, or "/" when it is unset or empty (on Windows, the current drive's root).
std::string drive_root();

// How the root of the drive was chosen: ACTREP_ROOT (unset, empty or its value), and
// `first_argument` where it names a folder that exists (the program takes no such argument).
DriveRootSetting drive_root_setting(std::string_view first_argument);

// Whether the locale's character set is UTF-8: that of LC_ALL, else LC_CTYPE, else LANG, the
// first that is set and not empty ("C.UTF-8", "fr_FR.utf8"). A terminal is taken to show what
// its locale says. (POSIX.)
bool locale_shows_utf8();

// The entries of the environment block, "NAME=value" each, in their order.
std::vector<std::string_view> environment_entries();

}  // namespace actrep

#endif  // ACTREP_HOST_ENVIRONMENT_H_
