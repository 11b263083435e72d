// actrep-view: shows a display file, such as the Daily Activity Report that actrep writes, in
// the terminal as the board's callers see it. It only reads the file, or standard input for
// "-".
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "host/terminal_query.h"
#include "version.h"
#include "view/display_codes.h"

namespace {

constexpr char kUsage[] =
    "usage: actrep-view [--plain] [--bbs NAME] [--sysop NAME] FILE\n"
    "       actrep-view --help | --version\n"
    "FILE is a host path as it stands (no DOS name, no ACTREP_ROOT); - reads standard input.\n";

// Exit statuses: 1 when the file cannot be read or the output cannot be written, 2 for a
// command line that names no file or an unknown option.
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

int usage_error(const char* message, std::string_view what) {
  std::fprintf(stderr, "actrep-view: %s%.*s\n%s", message, static_cast<int>(what.size()),
               what.data(), kUsage);
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  actrep::ViewSettings settings;
  settings.colour = actrep::standard_output_is_terminal();
  const char* file = nullptr;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      if (file != nullptr) return usage_error("more than one file: ", arg);
      file = argv[i];
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--plain") {
      settings.colour = false;
    } else if (arg == "--bbs" || arg == "--sysop") {
      if (i + 1 == argc) return usage_error("a name must follow ", arg);
      (arg == "--bbs" ? settings.bbs_name : settings.sysop_name) = argv[++i];
    } else if (arg == "--help" || arg == "-h") {
      return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : kFailure;
    } else if (arg == "--version" || arg == "-V") {
      return std::printf("actrep-view %s\n", actrep::kVersion) > 0 && std::fflush(stdout) == 0
                 ? 0
                 : kFailure;
    } else {
      return usage_error("unknown option ", arg);
    }
  }
  if (file == nullptr) return usage_error("no file given", "");

  std::string bytes;
  if (std::string_view(file) == "-") {
    // Standard input, as it comes: a pipe or a redirected file. A closed descriptor or a
    // directory there is a read error, not an empty file.
    char block[16384];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stdin)) > 0;) {
      bytes.append(block, got);
    }
    if (std::ferror(stdin)) {
      std::fprintf(stderr, "actrep-view: cannot read standard input\n");
      return kFailure;
    }
  } else {
    // A directory opens like a file but reads as nothing; it is refused rather than shown
    // empty.
    std::error_code ignored;
    std::ifstream in;
    if (!std::filesystem::is_directory(file, ignored)) in.open(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.is_open() || in.bad()) {
      std::fprintf(stderr, "actrep-view: cannot read %s\n", file);
      return kFailure;
    }
  }
  const std::string shown = actrep::render_display_file(bytes, settings);
  if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() ||
      std::fflush(stdout) != 0) {
    std::fprintf(stderr, "actrep-view: cannot write the output\n");
    return kFailure;
  }
  return 0;
}
