/*
 * Looks at the first argument alone: a help word brings the usage, a version word the version
 * line, and anything else no text, which tells the caller to run. The usage is joined from fixed
 * pieces and the host's parts. The overload without a host passes in this host's parts, so other
 * callers can supply their own.
 */
#include "report/command_line.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "host/usage_text.h"
#include "version.h"

namespace actrep {
namespace {

// The usage, around the parts that name the host's own display, drive root and reference.
constexpr std::string_view kUsageStart =
    "usage: actrep [-h | --help | -V | --version]\n"
    "\n"
    "Writes the Daily Activity Report of a Wildcat 3.x board: reads the activity\n"
    "log C:\\WC30\\ACTIVITY.001 and rewrites the display file\n"
    "C:\\WC30\\DISP\\HELLO9.BBS. Drive C: is the folder named by ACTREP_ROOT";
constexpr std::string_view kUsageOptions =
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";
constexpr std::string_view kUsageExit =
    "\n"
    "Exit status: 0 after a normal run, otherwise the error number of the message\n"
    "(53 for \"Error 53  at pgm-ctr: 167 \"). ";

std::string usage(const HostUsageText& host) {
  std::string text(kUsageStart);
  text += host.drive_and_display;
  text += kUsageOptions;
  for (const std::string_view word : host.help_arguments) {
    text += "  ";
    text += word;
    // Pads the word to 15 characters, so that after the two leading spaces the explanation starts
    // in the column of the fixed options: "/?" gets 13 spaces. A word may have at most 15
    // characters, as the subtraction is unsigned.
    text.append(15 - word.size(), ' ');
    text += "the same as --help\n";
  }
  text += kUsageExit;
  text += host.error_list;
  text += "\nReport faults to ";
  text += kMaintainer;
  text += ".\n";
  return text;
}

}  // namespace

std::optional<std::string> command_line_answer(int argc, const char* const* argv,
                                               const HostUsageText& host) {
  // The count is tested first, as argv[1] may not exist below two; a string_view cannot be made
  // from null.
  if (argc < 2 || argv[1] == nullptr) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h" ||
      std::ranges::find(host.help_arguments, first) != host.help_arguments.end()) {
    return usage(host);
  }
  if (first == "--version" || first == "-V") return "actrep " + std::string(kVersion) + "\n";
  return std::nullopt;
}

std::optional<std::string> command_line_answer(int argc, const char* const* argv) {
  return command_line_answer(argc, argv, host_usage_text());
}

}  // namespace actrep
