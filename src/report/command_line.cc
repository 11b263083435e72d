#include "report/command_line.h"

#include <string_view>

#include "version.h"

namespace actrep {
namespace {

constexpr std::string_view kUsage =
    "usage: actrep [--help | --version]\n"
    "\n"
    "Writes the Daily Activity Report of a Wildcat 3.x board: reads the activity\n"
    "log C:\\WC30\\ACTIVITY.001 and rewrites the display file\n"
    "C:\\WC30\\DISP\\HELLO9.BBS. Drive C: is the folder named by ACTREP_ROOT\n"
    "(/ when it is unset or empty); names are found in any case. The progress and\n"
    "an error message are shown on the terminal; without one, an error message goes\n"
    "to standard error. Other arguments are ignored.\n"
    "\n"
    "Exit status: 0 after a normal run, otherwise the error number of the message\n"
    "(53 for \"Error 53  at pgm-ctr: 167 \"). `man actrep` lists every error\n"
    "number and what to do about it.\n";

}  // namespace

std::optional<std::string> command_line_answer(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return std::string(kUsage);
  if (first == "--version" || first == "-V") return "actrep " + std::string(kVersion) + "\n";
  return std::nullopt;
}

}  // namespace actrep
