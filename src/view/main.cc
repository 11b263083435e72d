// actrep-view: shows a display file, such as the Daily Activity Report that actrep writes, in
// the terminal as the board's callers see it. It only reads the file, or standard input for
// "-".
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_files.h"
#include "host/terminal_query.h"
#include "host/usage_text.h"
#include "host/view_input.h"
#include "support/printable_text.h"
#include "version.h"
#include "view/display_codes.h"
#include "view/name_case.h"

namespace {

constexpr char kUsage[] =
    "usage: actrep-view [--plain] [--bbs NAME] [--sysop NAME] FILE\n"
    "       actrep-view {-h | --help | -V | --version}\n"
    "FILE is a host path as it stands (no DOS name, no ACTREP_ROOT); - reads standard\n"
    "input.\n";

// --help: the usage, then the options and the exit statuses, within 80 columns.
constexpr char kHelpRest[] =
    "\n"
    "Shows a display file of the board, such as the report HELLO9.BBS, as its callers\n"
    "see it: its colour codes as terminal colours, its control bytes escaped.\n"
    "\n"
    "  --plain         plain text, without colours or clearing the screen (as when\n"
    "                  standard output is no terminal, TERM is unset, empty or\n"
    "                  dumb, or NO_COLOR is set)\n"
    "  --bbs NAME      the board's name, shown for @BBS@\n"
    "  --sysop NAME    the sysop's name, shown for @SYSOP@\n"
    "  -h, --help      show this help\n"
    "  -V, --version   show the version\n"
    "\n"
    "Exit status: 0 when the file was shown, 1 when it cannot be read or the output\n"
    "cannot be written, 2 for a wrong command line.\n";

// Exit statuses: 1 when the file cannot be read or the output cannot be written (a full disk,
// a closed output, a pipe whose reader has gone), 2 for a command line that names no file or an
// unknown option.
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

// A terminal on a POSIX host tells what it is in TERM; a Windows console has no TERM, and
// standard_output_is_terminal has switched it to take the sequences already.
#if defined(_WIN32)
constexpr bool kTermNamesTerminal = false;
#else
constexpr bool kTermNamesTerminal = true;
#endif

// "cannot write the output: why", with the host's reason for the first write that failed.
int cannot_write(int error) {
  std::fprintf(stderr, "actrep-view: cannot write the output: %s\n",
               error != 0 ? std::strerror(error) : "write error");
  return kFailure;
}

int usage_error(const char* message, std::string_view what) {
  std::fprintf(stderr, "actrep-view: %s%.*s\n%s", message, static_cast<int>(what.size()),
               what.data(), kUsage);
  return kUsageError;
}

// "cannot read FILE: why", with the path and the reason escaped: both come from outside.
int cannot_read(std::string_view file, std::string_view why) {
  const std::string shown = actrep::printable_text(file, actrep::KeepUtf8::yes);
  const std::string reason = actrep::printable_text(why, actrep::KeepUtf8::yes);
  std::fprintf(stderr, "actrep-view: cannot read %s: %s\n", shown.c_str(), reason.c_str());
  return kFailure;
}

// The host's reason for a failed open, and where a part of the path is missing but a name
// that differs from it only in case is there, that names are taken as they stand (a POSIX
// host's names have a case; Windows finds them in any).
std::string reason_for(const std::string& file, const actrep::ViewOpenFailure& failure) {
  if (failure.kind == actrep::ViewOpenFailure::Kind::a_folder) return "it is a folder, not a file";
  std::string reason = failure.reason;
  if (failure.kind == actrep::ViewOpenFailure::Kind::missing &&
      actrep::kThisHost == actrep::HostKind::posix) {
    if (const std::optional<actrep::CaseMismatch> mismatch =
            actrep::find_case_mismatch(file.c_str())) {
      reason += "; there is " + mismatch->found + ", not " + mismatch->given +
                ": names are taken as they stand, case included";
    }
  }
  return reason;
}

// --help, -h, or the host's own words for the help ("/?" and "-?" on Windows), as actrep
// takes them.
bool asks_for_help(std::string_view arg) {
  if (arg == "--help" || arg == "-h") return true;
  const auto words = actrep::host_usage_text().help_arguments;
  return std::find(words.begin(), words.end(), arg) != words.end();
}

// Writes the help on standard output; returns the exit status.
int show_help() {
  return std::fputs(kUsage, stdout) >= 0 && std::fputs(kHelpRest, stdout) >= 0 &&
                 std::fflush(stdout) == 0
             ? 0
             : kFailure;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
  // A pipe whose reader has gone (`actrep-view FILE | head`) is an output that cannot be
  // written, with its status and its reason, not a death by the signal.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::vector<std::string> args = actrep::view_arguments(argc, argv);
  actrep::ViewSettings settings;
  settings.colour =
      actrep::shows_colour(actrep::standard_output_is_terminal(), std::getenv("NO_COLOR"),
                           std::getenv("TERM"), kTermNamesTerminal);
  const std::string* file = nullptr;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!options_done && asks_for_help(arg)) return show_help();
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      if (file != nullptr) return usage_error("more than one file: ", arg);
      file = &args[i];
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--plain") {
      settings.colour = false;
    } else if (arg == "--bbs" || arg == "--sysop") {
      if (i + 1 == args.size()) return usage_error("a name must follow ", arg);
      (arg == "--bbs" ? settings.bbs_name : settings.sysop_name) = args[++i];
    } else if (arg == "--version" || arg == "-V") {
      return std::printf("actrep-view %s\n", actrep::kVersion) > 0 && std::fflush(stdout) == 0
                 ? 0
                 : kFailure;
    } else {
      return usage_error("unknown option ", arg);
    }
  }
  if (file == nullptr) return usage_error("no file given", "");

  // The file streams through in blocks: a display file is a few KiB, but whatever is named
  // (a log by mistake, a device) is shown without taking memory in proportion to it.
  const bool from_input = *file == "-";
  std::FILE* in = stdin;
  if (!from_input) {
    actrep::ViewOpenFailure failure;
    in = actrep::open_view_file(*file, &failure);
    if (in == nullptr) return cannot_read(*file, reason_for(*file, failure));
  }
  bool written = true;
  int write_error = 0;
  actrep::DisplayRenderer renderer(settings, [&](std::string_view piece) {
    if (!written) return;
    errno = 0;
    written = std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
    if (!written) write_error = errno;
  });
  static char block[1 << 16];
  std::size_t got = 0;
  errno = 0;
  while (written && (got = std::fread(block, 1, sizeof block, in)) > 0) {
    renderer.feed(std::string_view(block, got));
    errno = 0;
  }
  const int read_error = std::ferror(in) ? errno : 0;
  const bool read_failed = std::ferror(in) != 0;
  renderer.finish();
  if (!written) return cannot_write(write_error);
  errno = 0;
  if (std::fflush(stdout) != 0) return cannot_write(errno);
  if (read_failed) {
    if (from_input) {
      std::fprintf(stderr, "actrep-view: cannot read standard input\n");
      return kFailure;
    }
    return cannot_read(*file, read_error != 0 ? std::strerror(read_error) : "read error");
  }
  return 0;
}
