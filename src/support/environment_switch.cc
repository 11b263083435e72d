/*
 * Goes through the entries in order and lets the first one with exactly this name and a non-empty
 * value decide, even when its first character is not recognised.
 */
#include "support/environment_switch.h"

namespace actrep {

Switch environment_switch(std::span<const std::string_view> entries, std::string_view name) {
  for (std::string_view entry : entries) {
    if (!entry.starts_with(name)) continue;
    std::string_view rest = entry.substr(name.size());
    // For the name "87", the entry "870=Y" leaves "0=Y", which does not begin with "=", so it is
    // passed over.
    const std::size_t equals = rest.find_first_not_of(' ');
    if (equals == std::string_view::npos || rest[equals] != '=') continue;
    const std::string_view value = rest.substr(equals + 1);
    if (value.empty()) continue;  // an entry with nothing after the name counts as missing
    switch (value.front()) {
      case 'T':
      case 't':
      case 'Y':
      case 'y':
        return Switch::on;
      case 'F':
      case 'f':
        return Switch::off;
      default:
        return Switch::unset;
    }
  }
  return Switch::unset;
}

}  // namespace actrep
