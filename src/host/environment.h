// The process environment, as the program sees it on the host.
#ifndef ACTREP_HOST_ENVIRONMENT_H_
#define ACTREP_HOST_ENVIRONMENT_H_

#include <string>
#include <string_view>
#include <vector>

namespace actrep {

// The host directory that stands for the root of the current DOS drive: the value of
// ACTREP_ROOT, or "/" when it is unset or empty.
std::string drive_root();

// The entries of the environment block, "NAME=value" each, in their order.
std::vector<std::string_view> environment_entries();

}  // namespace actrep

#endif  // ACTREP_HOST_ENVIRONMENT_H_
