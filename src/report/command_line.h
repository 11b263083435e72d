// What actrep's command line asks for. The program takes no arguments: a board's batch file
// may pass its own, and they are ignored. Only a first argument of exactly --help or -h (or
// the host's own, /? and -? on Windows), or --version or -V, asks for a text on standard
// output instead of a run; neither opens a file nor touches the terminal.
#ifndef ACTREP_REPORT_COMMAND_LINE_H_
#define ACTREP_REPORT_COMMAND_LINE_H_

#include <optional>
#include <string>

#include "host/usage_text.h"

namespace actrep {

// The exit status when the text asked for cannot be written to standard output. No error
// message uses it.
inline constexpr int kAnswerNotWritten = 1;

// The text that the command line asks for, the usage or the version, each ending in a line
// end; nothing when it asks for the run. argv[0] is the program's name and may be null. The
// host's part of the usage, and its own ways of asking for it, are `host`'s.
std::optional<std::string> command_line_answer(int argc, const char* const* argv,
                                               const HostUsageText& host);

// The same with this host's answer (host_usage_text).
std::optional<std::string> command_line_answer(int argc, const char* const* argv);

}  // namespace actrep

#endif  // ACTREP_REPORT_COMMAND_LINE_H_
