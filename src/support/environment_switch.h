// The two switches of the environment: `87` (the numeric coprocessor) and CGASNOWCHK (snow
// avoidance on a CGA). Neither changes any text or number that the program produces.
#ifndef ACTREP_SUPPORT_ENVIRONMENT_SWITCH_H_
#define ACTREP_SUPPORT_ENVIRONMENT_SWITCH_H_

#include <span>
#include <string_view>

namespace actrep {

enum class Switch { unset, on, off };

// The switch that the environment entry `name` sets. The entry's name must be exactly `name`
// (spaces before its "=" are allowed); the first character of its value, in either case, "T"
// or "Y" turns it on, "F" off; any other character, an empty value or no entry leave it unset.
Switch environment_switch(std::span<const std::string_view> entries, std::string_view name);

}  // namespace actrep

#endif  // ACTREP_SUPPORT_ENVIRONMENT_SWITCH_H_
